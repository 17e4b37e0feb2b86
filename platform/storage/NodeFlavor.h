// The kinds of entries a file panel lets the user choose: shared by the panel and its dialog host.
#pragma once

enum node_flavor {
    B_FILE_NODE = 0x01,
    B_SYMLINK_NODE = 0x02,
    B_DIRECTORY_NODE = 0x04,
    B_ANY_NODE = 0x07
};
