// The last error per thread and the code table between Windows error codes and errno values.
#include "Win32ErrorMapping.h"

#include "Win32Text.h"

#include <cerrno>
#include <cstring>

namespace Win32StandIn {
namespace {

thread_local DWORD GLastError = 0;

struct FErrorPair {
    DWORD Code;
    int Errno;
};

// The first pair for an errno value decides what it reports; a code listed twice takes its
// text from its first errno.
constexpr FErrorPair GErrorTable[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},        {ERROR_PATH_NOT_FOUND, ENOTDIR},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},   {ERROR_TOO_MANY_OPEN_FILES, ENFILE},
    {ERROR_ACCESS_DENIED, EACCES},         {ERROR_ACCESS_DENIED, EPERM},
    {ERROR_INVALID_HANDLE, EBADF},         {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_BAD_FORMAT, ENOEXEC},           {ERROR_INVALID_DATA, EILSEQ},
    {ERROR_WRITE_PROTECT, EROFS},          {ERROR_NOT_SUPPORTED, ENOTSUP},
    {ERROR_FILE_EXISTS, EEXIST},           {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_DISK_FULL, ENOSPC},             {ERROR_INSUFFICIENT_BUFFER, ERANGE},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},      {ERROR_BUSY, EBUSY},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG}, {ERROR_MORE_DATA, EOVERFLOW},
    {ERROR_CANTWRITE, EIO},                {ERROR_NOT_SAME_DEVICE, EXDEV},
};

// Codes of the stand-ins that have no errno of their own, with their texts.
struct FErrorText {
    DWORD Code;
    const char* Text;
};
constexpr FErrorText GOwnTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_MOD_NOT_FOUND, "The library could not be found or loaded."},
    {ERROR_PROC_NOT_FOUND, "The library has no export of that name."},
    {ERROR_ENVVAR_NOT_FOUND, "The environment variable does not exist."},
    {ERROR_NO_MORE_FILES, "There are no more entries."},
    {ERROR_BUFFER_OVERFLOW, "The data does not fit the buffer."},
    {ERROR_NO_DATA, "There is no data."},
    {ERROR_CLIPBOARD_NOT_OPEN, "The clipboard is not open."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, "The file holds no resource of that type."},
    {ERROR_BADKEY, "The registry key is not valid."},
    {ERROR_ALREADY_EXISTS, "The object already exists."},
};

} // namespace

DWORD ErrorFromErrno(int Errno) {
    for (const FErrorPair& Pair : GErrorTable) {
        if (Pair.Errno == Errno) return Pair.Code;
    }
    return ERROR_INVALID_PARAMETER;
}

void SetLastErrorFromErrno(int Errno) { GLastError = ErrorFromErrno(Errno); }

} // namespace Win32StandIn

using namespace Win32StandIn;

DWORD GetLastError() { return GLastError; }
void SetLastError(DWORD ErrorCode) { GLastError = ErrorCode; }

DWORD FormatMessageW(DWORD Flags, const void* Source, DWORD MessageId, DWORD, LPWSTR Buffer, DWORD Size, void* Arguments) {
    if (Flags != (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS) || Source || Arguments || !Buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string Text;
    for (const FErrorText& Own : GOwnTexts) {
        if (Own.Code == MessageId) Text = Own.Text;
    }
    if (Text.empty()) {
        for (const FErrorPair& Pair : GErrorTable) {
            if (Pair.Code == MessageId) {
                char Scratch[256];
                // The GNU form returns the text, which need not be the scratch buffer.
                Text = strerror_r(Pair.Errno, Scratch, sizeof(Scratch));
                Text += '.';
                break;
            }
        }
    }
    if (Text.empty()) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    const std::u16string Wide = WideFromUtf8(Text + "\r\n");
    const DWORD Copied = CopyToWideBuffer(Wide, Buffer, Size);
    if (Copied != Wide.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return Copied;
}
