#include "platform/posix/DriveMap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace posix = platform::posix;
using platform::winpath::PathError;

namespace {

TEST(DriveMap, MapsDrivesRootsAndRelativePaths) {
    const posix::DriveRoots roots = [](char d) { return d == 'C' ? std::string("/srv/c") : std::string(); };
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Archive\\Inbox", "/srv/c/Archive/Inbox"},
        {"c:\\", "/srv/c"},
        {"C:\\Caf\xe9\\\x80uro", "/srv/c/Caf\xc3\xa9/\xe2\x82\xacuro"},
        {"/tmp/arch", "/tmp/arch"},
        {"\\", "/"},
        {"out\\a.htm", "out/a.htm"},
        {".", "."},
    };
    for (const auto& [in, out] : cases) {
        const auto h = posix::MapToHostPath(in, roots);
        EXPECT_EQ(h.error, PathError::None) << in;
        EXPECT_EQ(h.path, out) << in;
    }
    EXPECT_EQ(posix::MapToHostPath("D:\\x", roots).error, PathError::Unsupported);
}

TEST(DriveMap, DriveRootFromEnvironment) {
    setenv("STOWLINE_DRIVE_Q", "/mnt/q/", 1);
    EXPECT_EQ(posix::EnvironmentDriveRoot('q'), "/mnt/q");
    unsetenv("STOWLINE_DRIVE_Q");
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(posix::EnvironmentDriveRoot('Q'), "/home/u/.local/share/stowline/drive_q");
}

}  // namespace

// A name Windows holds may be too long for the host once each byte from 0x80 up takes two or
// three bytes: it is stored shortened, its extension kept, and one name always maps to one
// host name while two names never share one.
TEST(DriveMap, NamesTooLongForTheHostAreShortenedDistinctly) {
    const std::string letters(196, '\xe9');  // 196 native bytes, 392 host bytes
    const std::string name = letters + ".txt";
    const std::string host = posix::HostName(name);
    EXPECT_LE(host.size(), posix::kHostNameMax);
    EXPECT_EQ(host.substr(host.size() - 4), ".txt");
    EXPECT_EQ(host.substr(0, 2), "\xc3\xa9");
    EXPECT_EQ(posix::HostName(name), host);
    // Windows compares names with ASCII letters folded: so does the shortened form.
    EXPECT_EQ(posix::HostName(letters + ".TXT").substr(0, host.size() - 4), host.substr(0, host.size() - 4));
    EXPECT_NE(posix::HostName(letters + "x.txt"), host);
    EXPECT_NE(posix::HostName(std::string(195, '\xe9') + "\xe8.txt"), host);
    // A cut never splits a character: the three-byte euro sign of 0x80 at the limit.
    const std::string euros = posix::HostName(std::string(120, '\x80'));
    EXPECT_LE(euros.size(), posix::kHostNameMax);
    EXPECT_EQ(euros.find('~') % 3, 0u);
    // Names that fit are only mapped, whatever their length in native bytes.
    EXPECT_EQ(posix::HostName(std::string(255, 'a')), std::string(255, 'a'));
    EXPECT_EQ(posix::HostName("Caf\xe9"), "Caf\xc3\xa9");
    const auto mapped = posix::MapToHostPath("C:\\A\\" + name, [](char) { return std::string("/c"); });
    EXPECT_EQ(mapped.path, "/c/A/" + host);
}
