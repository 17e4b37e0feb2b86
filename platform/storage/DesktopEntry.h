// A freedesktop ".desktop" launcher: its [Desktop Entry] keys and its Exec line as an argument vector.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <support/SupportDefs.h>

class DesktopEntry {
public:
    // Reads the file's [Desktop Entry] group. Localised keys ("Name[de]") are skipped. Only a
    // regular file of at most 1 MiB is read (a FIFO or a device is refused without blocking).
    status_t Read(const std::string& path);
    // The same, from the text of a launcher whose path is `path` (for %k).
    status_t Parse(const std::string& text, const std::string& path);

    // A string value with its escapes (\s \n \t \r \\) replaced; "" when the key is absent.
    std::string Value(const char* key) const;
    // A list value split at unescaped ';'.
    std::vector<std::string> List(const char* key) const;

    // The Exec line as program and arguments, with its quoting undone and field codes replaced:
    // %f %u by the first of `files`, %F %U (standing alone) by all of them, %i by "--icon" and the
    // Icon, %c by the Name, %k by this file's path, %% by '%' (inside quotes too, where no other
    // code is replaced). B_BAD_VALUE for an empty or badly quoted line.
    status_t ExecArguments(const std::vector<std::string>& files,
        std::vector<std::string>* arguments) const;

private:
    std::string fPath;
    std::map<std::string, std::string> fValues;  // as written in the file
};
