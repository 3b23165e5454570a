/*
 * Tests the Users.paw user file: single lines through ParseUserLine, FormatUserLine and
 * IsStorableUserField; the file through EnsureUserFile, LoadUserList and SaveUserList in a
 * TempPlant folder; in-memory lists through RemoveUser and MatchLoginUser; and Config.Cfg through
 * WriteLoginRecord. A line reads "[name]#U#[type]#T#[password]" and ends in CR LF. Text is stored
 * in code page 936, and every write or load leaves the file readable and writable by its owner
 * only. The faked prompt records any error text, which the tests compare.
 */
#include "users/UserFile.h"
#include "common/Cp936.h"
#include "common/IniFile.h"
#include "platform/Prompt.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace scada;
using namespace Qt::StringLiterals;

namespace {

// The exact mode expected after Users.paw is created, saved or loaded.
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QFileDevice::Permissions unixPermissions(const QString &path)
{
    // Only the owner/group/other bits; Qt also reports ReadUser etc.
    const auto all = QFile(path).permissions();
    // Masking to these nine bits lets the result be compared with kOwnerOnly using ==.
    return all & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                  QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
                  QFileDevice::ExeOther);
}

} // namespace

// Fields are cut at the first "#U#" and the first "#T#", and one character is dropped at each end
// of each field whatever it is. For example, "xAbcx" yields "Abc". A parsed user is never Active.
TEST(UserLine, ParsesByMarkerPositions)
{
    struct Case {
        const char16_t *line;
        const char16_t *name, *type, *pass;
    } cases[] = {
        {u"[Manager]#U#[Manager]#T#[7313]", u"Manager", u"Manager", u"7313"},
        {u"[op]#U#[General]#T#[]", u"op", u"General", u""},
        {u"[]#U#[]#T#[]", u"", u"", u""},
        // brackets are skipped, not verified
        {u"xAbcx#U#xTypx#T#xPwx", u"Abc", u"Typ", u"Pw"},
        // the first markers count; a later "#T#" stays in the password
        {u"[a]#U#[b]#T#[c#T#d]", u"a", u"b", u"c#T#d"},
        {u"[张三]#U#[General]#T#[密码]", u"张三", u"General", u"密码"},
        // markers in the wrong order: the positions still decide, nothing
        // is read outside the line
        {u"#T##U#", u"T", u"", u"U"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.line).toStdString());
        auto user = ParseUserLine(QString::fromUtf16(c.line));
        ASSERT_TRUE(user.has_value());
        EXPECT_EQ(user->UserName, QString::fromUtf16(c.name));
        EXPECT_EQ(user->UserType, QString::fromUtf16(c.type));
        EXPECT_EQ(user->UserPass, QString::fromUtf16(c.pass));
        EXPECT_FALSE(user->Active);
    }
}

// A line needs both complete markers. "#U" is too short, and "#C#" or "#V#" are not markers.
TEST(UserLine, LinesWithoutBothMarkersAreUnreadable)
{
    for (const QString &line : {u""_s, u"[x]"_s, u"[a]#U#[b]"_s, u"[a]#T#[b]"_s, u"#U"_s, u"[a]#C#[b]#V#[c]"_s}) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_FALSE(ParseUserLine(line).has_value());
    }
}

TEST(UserLine, FormatReadsBackAndDefaultIsManager)
{
    // The default line holds Manager with type Manager and password 7313.
    EXPECT_EQ(DefaultUserLine(), u"[Manager]#U#[Manager]#T#[7313]"_s);
    const Tuserinfo u{u"Zhang 张"_s, u"General"_s, u"p]w["_s, true};
    // Fields go in as they are, without escaping, so "p]w[" still parses back: parsing cuts by
    // position, not by brackets.
    EXPECT_EQ(FormatUserLine(u), u"[Zhang 张]#U#[General]#T#[p]w[]"_s);
    auto back = ParseUserLine(FormatUserLine(u));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->UserName, u.UserName);
    EXPECT_EQ(back->UserPass, u.UserPass);
    // "%1" and "%2" appear literally, so no placeholder expansion happens on the fields.
    EXPECT_EQ(FormatUserLine({u"%2%1"_s, u"%3"_s, u"%1"_s}), u"[%2%1]#U#[%3]#T#[%1]"_s);

    // Only a complete marker or a line break makes a field unstorable; "#U" without the closing
    // '#' is allowed.
    EXPECT_TRUE(IsStorableUserField(u"ab#U c"_s));
    for (const QString &bad : {u"a#U#b"_s, u"#T#"_s, u"a\r\nb"_s, u"a\nb"_s})
        EXPECT_FALSE(IsStorableUserField(bad)) << bad.toStdString();
}

// EnsureUserFile returns true only when it creates the default file. An existing file is left byte
// for byte, and the call returns false without a prompt.
TEST(UserFile, EnsureCreatesDefaultFileOwnerOnlyAndKeepsExistingOne)
{
    TempPlant plant;
    FakePrompt prompt;
    EXPECT_TRUE(EnsureUserFile(plant.path(), prompt));
    EXPECT_EQ(plant.read("Users.paw"), QByteArray("[Manager]#U#[Manager]#T#[7313]\r\n"));
    EXPECT_EQ(unixPermissions(plant.file("Users.paw")), kOwnerOnly);

    plant.write("Users.paw", "[a]#U#[General]#T#[1]\r\n");
    EXPECT_FALSE(EnsureUserFile(plant.path(), prompt));
    EXPECT_EQ(plant.read("Users.paw"), QByteArray("[a]#U#[General]#T#[1]\r\n"));
    EXPECT_TRUE(prompt.shown.isEmpty());
}

// Loading also tightens the mode of an existing file that group and others could read.
TEST(UserFile, ExistingFileOthersCanReadIsMadePrivateWhenOpened)
{
    TempPlant plant;
    plant.write("Users.paw", "[a]#U#[General]#T#[1]\r\n");
    QFile::setPermissions(plant.file("Users.paw"), kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    FakePrompt prompt;
    TUserList users;
    ASSERT_TRUE(LoadUserList(plant.path(), users, prompt));
    EXPECT_EQ(users.size(), 1);
    EXPECT_EQ(unixPermissions(plant.file("Users.paw")), kOwnerOnly);
}

// A folder that does not exist makes the write fail, and the save-failure text is prompted.
TEST(UserFile, EnsureReportsAFileThatCannotBeWritten)
{
    TempPlant plant;
    FakePrompt prompt;
    const QString missingDir = plant.file("no/such/dir");
    EXPECT_FALSE(EnsureUserFile(missingDir, prompt));
    EXPECT_EQ(prompt.texts(), QStringList{u"Failed to Save the Users.paw file! "_s});
}

TEST(UserFile, SaveWritesCp936CrLfLinesOwnerOnlyAndLoadReadsThemBack)
{
    TempPlant plant;
    // An older file readable by everybody becomes owner-only on the next save.
    plant.write("Users.paw", "[old]#U#[General]#T#[x]\r\n");
    QFile::setPermissions(plant.file("Users.paw"), kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    const TUserList users{{u"Manager"_s, u"Manager"_s, u"7313"_s, true}, {u"值班员"_s, u"General"_s, u""_s, false}};
    ASSERT_TRUE(SaveUserList(plant.path(), users));
    // The Chinese name is written in code page 936, and each line ends with CR LF.
    const QByteArray expected = "[Manager]#U#[Manager]#T#[7313]\r\n[" + toCp936(u"值班员"_s) + "]#U#[General]#T#[]\r\n";
    EXPECT_EQ(plant.read("Users.paw"), expected);
    EXPECT_EQ(unixPermissions(plant.file("Users.paw")), kOwnerOnly);

    FakePrompt prompt;
    // The stale entry must disappear: loading replaces the list rather than appending, and it
    // clears every Active mark.
    TUserList loaded{{u"stale"_s, u"General"_s, u"s"_s, true}};
    EXPECT_TRUE(LoadUserList(plant.path(), loaded, prompt));
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded[0], (Tuserinfo{u"Manager"_s, u"Manager"_s, u"7313"_s, false}));
    EXPECT_EQ(loaded[1], (Tuserinfo{u"值班员"_s, u"General"_s, u""_s, false}));

    // An empty list leaves the file alone.
    EXPECT_TRUE(SaveUserList(plant.path(), {}));
    EXPECT_EQ(plant.read("Users.paw"), expected);
}

TEST(UserFile, SaveReportsAFileThatCannotBeWritten)
{
    TempPlant plant;
    // No prompt is passed here; failure shows only in the false result.
    EXPECT_FALSE(SaveUserList(plant.file("missing"), {{u"a"_s, u"General"_s, u"1"_s}}));
}

TEST(UserFile, LoadSkipsUnreadableLinesAndAcceptsAnyLineEnd)
{
    TempPlant plant;
    // The lines end in LF, CR, CR LF and nothing. The empty line and "[b]#U#[b]" (no "#T#") are
    // skipped silently.
    plant.write("Users.paw", "[a]#U#[General]#T#[1]\n"
                             "garbage\r"
                             "\r\n"
                             "[b]#U#[b]\r\n"
                             "[c]#U#[Manager]#T#[3]");
    FakePrompt prompt;
    TUserList users;
    EXPECT_TRUE(LoadUserList(plant.path(), users, prompt));
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].UserName, u"a"_s);
    EXPECT_EQ(users[1].UserName, u"c"_s);
    EXPECT_EQ(users[1].UserPass, u"3"_s);
    EXPECT_TRUE(prompt.shown.isEmpty());
}

TEST(UserFile, LoadWritesTheDefaultFileWhenMissingAndReportsUnreadableFile)
{
    TempPlant plant;
    FakePrompt prompt;
    TUserList users;
    EXPECT_TRUE(LoadUserList(plant.path(), users, prompt));
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users[0], (Tuserinfo{u"Manager"_s, u"Manager"_s, u"7313"_s, false}));
    EXPECT_EQ(plant.read("Users.paw"), QByteArray("[Manager]#U#[Manager]#T#[7313]\r\n"));

    // A Users.paw that exists but cannot be read as a file.
    TempPlant other;
    // A folder named Users.paw exists but cannot be opened as a file, so loading returns false,
    // empties the list and prompts the open failure.
    QDir(other.path()).mkdir("Users.paw");
    users = {{u"x"_s, u"General"_s, u""_s}};
    EXPECT_FALSE(LoadUserList(other.path(), users, prompt));
    EXPECT_TRUE(users.isEmpty());
    EXPECT_EQ(prompt.texts(), QStringList{u"Failed to open the Users.paw file !"_s});
}

TEST(UserList, RemoveRefusesTheActiveUserAndIgnoresBadPositions)
{
    TUserList users{{u"a"_s, u"Manager"_s, u"1"_s, false},
                    {u"b"_s, u"General"_s, u"2"_s, true},
                    {u"c"_s, u"General"_s, u"3"_s, false}};
    FakePrompt prompt;
    // The Active user at position 1 is refused with a prompt. Positions -1 and 3 are out of range
    // and refused silently, so the prompt is shown only once in the whole test.
    EXPECT_FALSE(RemoveUser(users, 1, prompt));
    EXPECT_EQ(prompt.texts(), QStringList{u"The Active User Can not be delete"_s});
    EXPECT_FALSE(RemoveUser(users, -1, prompt));
    EXPECT_FALSE(RemoveUser(users, 3, prompt));
    EXPECT_EQ(users.size(), 3);

    // Removing position 0 shifts the remaining users down by one.
    EXPECT_TRUE(RemoveUser(users, 0, prompt));
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].UserName, u"b"_s);
    EXPECT_EQ(users[1].UserName, u"c"_s);
    EXPECT_EQ(prompt.shown.size(), 1);
}

TEST(UserList, LoginWalkMarksTheMatchAndClearsMarksBeforeIt)
{
    TUserList users{{u"a"_s, u"Manager"_s, u"1"_s, true},
                    {u"b"_s, u"General"_s, u"2"_s, false},
                    {u"b"_s, u"General"_s, u"2"_s, false},
                    {u"d"_s, u"General"_s, u"4"_s, true}};
    // The walk clears Active on each user before the first match and marks that match. The
    // duplicate at 2 stays unmarked, because the first match wins, and the user at 3, after the
    // match, keeps its mark.
    EXPECT_EQ(MatchLoginUser(users, u"b"_s, u"2"_s), 1);
    EXPECT_FALSE(users[0].Active);
    EXPECT_TRUE(users[1].Active);
    EXPECT_FALSE(users[2].Active);
    EXPECT_TRUE(users[3].Active); // after the match: untouched

    // Exact comparison: case and surrounding text count; no match clears all.
    EXPECT_EQ(MatchLoginUser(users, u"B"_s, u"2"_s), -1);
    EXPECT_EQ(MatchLoginUser(users, u"b"_s, u"2 "_s), -1);
    for (const Tuserinfo &u : users)
        EXPECT_FALSE(u.Active);
}

TEST(LoginRecord, WritesUserInformationAndKeepsOtherSections)
{
    TempPlant plant;
    plant.write("Config.Cfg", "[Other]\r\nKey=1\r\n[UserInformation]\r\nUserPass=secret\r\n");
    // The UserInformation keys are rewritten: the old "secret" becomes empty, and the [Other]
    // section survives.
    ASSERT_TRUE(WriteLoginRecord(plant.path(), u"Manager"_s, u"Manager"_s));
    IniFile ini(plant.file("Config.Cfg"));
    EXPECT_EQ(ini.value("Other", "Key"), u"1"_s);
    EXPECT_EQ(ini.value("UserInformation", "UserName"), u"Manager"_s);
    EXPECT_EQ(ini.value("UserInformation", "UserType"), u"Manager"_s);
    EXPECT_TRUE(ini.contains("UserInformation", "UserPass"));
    // The default "x" shows that the key exists with an empty value rather than being missing.
    EXPECT_EQ(ini.value("UserInformation", "UserPass", "x"), QString());
    EXPECT_TRUE(ini.contains("UserInformation", "UserIndex"));
    EXPECT_EQ(ini.value("UserInformation", "UserIndex", "x"), QString());
}
