#include "app/UserFile.h"

#include <QFileInfo>

#include <windows.h>
// aclapi.h needs the definitions of windows.h first.
#include <aclapi.h>

#include <memory>

namespace {

// The SID of the user this process runs as, in a buffer owned by the caller.
std::unique_ptr<BYTE[]> currentUserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return nullptr;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<BYTE[]> buffer(size ? new BYTE[size] : nullptr);
    const bool ok = buffer && GetTokenInformation(token, TokenUser, buffer.get(), size, &size);
    CloseHandle(token);
    return ok ? std::move(buffer) : nullptr;
}

// Neither a link, a shortcut nor a reparse point (junction), and present.
bool isUnlinked(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || info.isShortcut() || !info.exists())
        return false;
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.utf16()));
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool ownedByCurrentUser(const QString& path)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(reinterpret_cast<const wchar_t*>(path.utf16()), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return false;
    const std::unique_ptr<BYTE[]> user = currentUserSid();
    const bool ownedByUser = user && owner && EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid);
    LocalFree(descriptor);
    return ownedByUser;
}

} // namespace

bool isPrivateUserFile(const QString& path)
{
    // Links and junction targets are refused; only a plain file is taken over.
    // Files in the user's profile carry an ACL that only the user, the system
    // and administrators can write; the owner check is what can be told here.
    return isUnlinked(path) && QFileInfo(path).isFile() && ownedByCurrentUser(path);
}

bool isOwnUnlinkedPath(const QString& path)
{
    return isUnlinked(path) && ownedByCurrentUser(path);
}
