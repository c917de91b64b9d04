// The process entry of the program Kv.exe.
#include "main/client.h"

int main(int, char**, char**) {
    return ClientRun();
}
