// Runs a command with transparent huge pages allowed ("on") or turned off
// ("off", as on a machine whose setting is "never"), so that the program's
// fallback can be timed on this machine, both ways through the same exec.
//
//   thp on|off COMMAND [ARGUMENT...]
#include <sys/prctl.h>
#include <unistd.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv)
{
    const int on = argc > 2 && strcmp(argv[1], "on") == 0;
    if (argc < 3 || (!on && strcmp(argv[1], "off") != 0)) {
        fprintf(stderr, "usage: thp on|off COMMAND [ARGUMENT...]\n");
        return 2;
    }
    if (prctl(PR_SET_THP_DISABLE, !on, 0, 0, 0) != 0) {
        perror("prctl(PR_SET_THP_DISABLE)");
        return 1;
    }
    execvp(argv[2], argv + 2);
    perror(argv[2]);
    return 127;
}
