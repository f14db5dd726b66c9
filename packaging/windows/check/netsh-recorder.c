/* Stands in for netsh.exe in the throwaway Wine folder of
 * scripts/windows.sh --test: Wine's own netsh accepts the firewall's
 * commands and does nothing, so the check records what the installer and
 * the uninstaller ask for and compares it with the rule they should make.
 * Each call appends its whole command line, in UTF-8, to C:\netsh-calls.txt. */
#include <windows.h>

int main(void)
{
    static char line[32768];
    int n = WideCharToMultiByte(CP_UTF8, 0, GetCommandLineW(), -1, line, sizeof line - 1, NULL, NULL);
    if (n <= 0)
        return 1;
    line[n - 1] = '\n';
    HANDLE file = CreateFileW(L"C:\\netsh-calls.txt", FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    BOOL ok = WriteFile(file, line, (DWORD)n, &written, NULL);
    CloseHandle(file);
    return ok && written == (DWORD)n ? 0 : 1;
}
