// BNode and BNodeInfo::GetType: folders, volumes, links and files typed by the host's database.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <QImage>

#include <storage/Entry.h>
#include <storage/Node.h>
#include <storage/NodeInfo.h>
#include <storage/StorageDefs.h>

#include "support/TempHome.h"
#include "support/Files.h"

namespace {

// The type as the dock reads it: an entry with links followed, a node on it, its type.
std::string type_of(const std::string& path, bool traverse = true, status_t* result = nullptr)
{
    const BEntry entry(path.c_str(), traverse);
    BNode node(&entry);
    BNodeInfo info(&node);
    char type[B_MIME_TYPE_LENGTH] = "unchanged";
    const status_t status = info.GetType(type);
    if (result != nullptr)
        *result = status;
    return type;
}

TEST(NodeInfoTest, TypesOfFoldersVolumesLinksAndFiles)
{
    TempHome home;
    const std::string& h = home.Path();
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(h + "/picture"), "PNG"));  // no extension
    write_file(h + "/notes.txt", "plain words\n");
    write_file(h + "/blob", std::string("\x01\x02\x03\xfe\xff\x00\x10", 7));
    ASSERT_EQ(symlink("picture", (h + "/link").c_str()), 0);
    ASSERT_EQ(mkdir((h + "/folder").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((h + "/pipe").c_str(), 0600), 0);  // would block if it were read

    const struct {
        std::string path;
        bool traverse;
        const char* type;
    } cases[] = {
        {h + "/folder", true, "application/x-vnd.Be-directory"},
        {"/", true, "application/x-vnd.Be-volume"},
        {"/proc", true, "application/x-vnd.Be-volume"},
        {h + "/picture", true, "image/png"},
        {h + "/link", true, "image/png"},
        {h + "/link", false, "application/x-vnd.Be-symlink"},
        {h + "/notes.txt", true, "text/plain"},
        {h + "/pipe", true, "inode/fifo"},
        {"/dev/null", true, "inode/chardevice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        status_t status = B_ERROR;
        EXPECT_EQ(type_of(c.path, c.traverse, &status), c.type);
        EXPECT_EQ(status, B_OK);
    }

    // A file the database cannot type has no type: an error and an empty string.
    status_t status = B_OK;
    EXPECT_EQ(type_of(h + "/blob", true, &status), "");
    EXPECT_EQ(status, B_ENTRY_NOT_FOUND);
}

TEST(NodeInfoTest, NodesOfMissingEntriesAreNotInitialised)
{
    TempHome home;
    const std::string missing = home.Path() + "/missing";
    BNode node(missing.c_str());
    EXPECT_EQ(node.InitCheck(), B_ENTRY_NOT_FOUND);
    BNodeInfo info(&node);
    EXPECT_EQ(info.InitCheck(), B_NO_INIT);
    char type[B_MIME_TYPE_LENGTH] = "unchanged";
    EXPECT_EQ(info.GetType(type), B_NO_INIT);
    EXPECT_STREQ(type, "");

    // A node on a path or a ref follows links; a copy is a node of its own.
    write_file(home.Path() + "/file", "x");
    ASSERT_EQ(symlink("file", (home.Path() + "/link").c_str()), 0);
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path((home.Path() + "/link").c_str(), &ref), B_OK);
    BNode byRef(&ref);
    struct stat st;
    ASSERT_EQ(byRef.GetStat(&st), B_OK);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    BNode copy(byRef);
    byRef.Unset();
    EXPECT_EQ(copy.GetStat(&st), B_OK);
    EXPECT_EQ(byRef.GetStat(&st), B_NO_INIT);
}

}  // namespace
