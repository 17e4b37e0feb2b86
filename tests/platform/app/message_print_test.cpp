// The message printer tool: reads a real flattened file and prints each field's name, type, value.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <string>

#include <app/Message.h>
#include <support/DataIO.h>

#include "support/TempHome.h"

namespace {

// Runs the tool on `file`; returns its standard output, and its exit status in `status`.
std::string RunTool(const std::string& file, int* status)
{
    std::string command =
        std::string(VOVURERU_TOOLS_DIR) + "/message_print '" + file + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    *status = pclose(pipe);
    return output;
}

}  // namespace

TEST(MessagePrint, PrintsEveryFieldOfASettingsFile)
{
    TempHome home;
    BMessage message;
    message.AddInt32("icon_size", 100);
    message.AddBool("front_window", true);
    message.AddString("derniers_icones", "/boot/home");
    message.AddString("icon_0", "/a.png");
    message.AddString("icon_0_x", "second");
    BMallocIO flat;
    ASSERT_EQ(message.Flatten(&flat), B_OK);
    std::string path = home.Path() + "/sysinit";
    std::ofstream(path, std::ios::binary)
        .write(static_cast<const char*>(flat.Buffer()), std::streamsize(flat.BufferLength()));

    int status;
    std::string output = RunTool(path, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.find("icon_size (int32 'LONG') = 100\n"), std::string::npos) << output;
    EXPECT_NE(output.find("front_window (bool 'BOOL') = true\n"), std::string::npos) << output;
    EXPECT_NE(output.find("derniers_icones (string 'CSTR') = \"/boot/home\"\n"), std::string::npos)
        << output;
    // In the order of writing.
    EXPECT_LT(output.find("icon_size"), output.find("front_window"));
    EXPECT_LT(output.find("icon_0 "), output.find("icon_0_x"));
}

TEST(MessagePrint, FailsOnAFileThatIsNotAMessage)
{
    TempHome home;
    std::string path = home.Path() + "/junk";
    std::ofstream(path) << "not a message at all";
    int status;
    EXPECT_EQ(RunTool(path, &status), "");
    EXPECT_NE(status, 0);
    RunTool(home.Path() + "/missing", &status);
    EXPECT_NE(status, 0);
}

// Files that are no message file: refused at once, never waited on or read without end.
TEST(MessagePrint, RefusesSpecialFilesWithoutBlocking)
{
    TempHome home;
    const std::string h = home.Path();
    ASSERT_EQ(mkfifo((h + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", (h + "/zero").c_str()), 0);
    ASSERT_EQ(mkdir((h + "/folder").c_str(), 0700), 0);
    // A header announcing almost 4 GiB, in a file as long, all of it a hole.
    const unsigned char header[20] = {
        'V', 'M', 'S', 'G', 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xf0, 0xff, 0xff, 0xff};
    const int fd = open((h + "/sparse").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, header, sizeof(header)), ssize_t(sizeof(header)));
    ASSERT_EQ(ftruncate(fd, off_t(20) + 0xfffffff0LL), 0);
    close(fd);
    for (const char* name : {"fifo", "zero", "folder", "sparse"}) {
        SCOPED_TRACE(name);
        int status;
        EXPECT_EQ(RunTool(h + "/" + name, &status), "");
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
    }
}
