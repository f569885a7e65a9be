/*
 * Passes the command line to QuillOrbitApp::run, whose result becomes the exit code.
 */
#include "app/QuillOrbitApp.h"

int main(int argc, char** argv) {
    return quillorbit::QuillOrbitApp::run(argc, argv);
}
