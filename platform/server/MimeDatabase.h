// The host's MIME database (shared-mime-info, through Qt) behind a header free of Qt.
#pragma once

#include <string>

// The type of the file at `path`, from its name and its content; "" when the database knows no
// type for it. Safe to call from any thread.
std::string mime_type_for_file(const std::string& path);
