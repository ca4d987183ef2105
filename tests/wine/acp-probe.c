/* acp-probe.exe: prints the ANSI code page Windows gives a process started as the tests start
   notes-host.exe, so that a test can tell which code page a Wine prefix runs in. */
#include <stdio.h>
#include <windows.h>

int main(void) {
    printf("%u\n", GetACP());
    return 0;
}
