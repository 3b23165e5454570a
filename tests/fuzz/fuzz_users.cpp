// The user file: read through the list loader, log in, write, read again
// and compare.
#include "FuzzSupport.h"

#include "platform/Prompt.h"
#include "users/UserFile.h"

#include <QFile>
#include <QTemporaryDir>

using namespace scada;

namespace {
QTemporaryDir *dir;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::Init(argc, argv);
    dir = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile f(UserFilePath(dir->path()));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    FakePrompt prompt;
    TUserList list;
    if (!LoadUserList(dir->path(), list, prompt))
        return 0;
    if (!list.isEmpty())
        MatchLoginUser(list, list.last().UserName, list.last().UserPass);
    for (const Tuserinfo &u : list)
        (void)FormatUserLine(u);
    bool storable = true;
    for (const Tuserinfo &u : list)
        storable = storable && IsStorableUserField(u.UserName) && IsStorableUserField(u.UserType) &&
                   IsStorableUserField(u.UserPass);
    if (!storable || list.isEmpty())
        return 0;
    // the first save may normalise text that is not code page 936; from
    // then on the users read back as they were saved
    fuzz::Expect(SaveUserList(dir->path(), list), "the user list cannot be written");
    TUserList saved;
    fuzz::Expect(LoadUserList(dir->path(), saved, prompt), "a written user file cannot be read");
    fuzz::Expect(saved.size() == list.size(), "users are lost when written and read");
    fuzz::Expect(SaveUserList(dir->path(), saved), "the user list cannot be written");
    TUserList again;
    fuzz::Expect(LoadUserList(dir->path(), again, prompt), "a written user file cannot be read");
    fuzz::Expect(again == saved, "users change when written and read");
    return 0;
}
