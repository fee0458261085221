// The application's entry point.
#include "app/shell/LRAppMain.h"

int main(int argc, char** argv) {
    return roomclientMain(argc, argv);
}
