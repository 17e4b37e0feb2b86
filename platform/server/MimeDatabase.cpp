// The host's MIME database (shared-mime-info, through Qt) behind a header free of Qt.
#include "MimeDatabase.h"

#include <QFile>
#include <QMimeDatabase>

std::string mime_type_for_file(const std::string& path)
{
    const QMimeDatabase database;  // thread-safe; instances share one loaded database
    const QMimeType type = database.mimeTypeForFile(QFile::decodeName(path.c_str()));
    // The database's fallback ("application/octet-stream") means it found no type.
    if (!type.isValid() || type.isDefault())
        return std::string();
    return type.name().toStdString();
}
