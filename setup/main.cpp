/*
 * Creates the application object and returns Run's result as exit code.
 */
#include "setup/setup_app.h"

int main(int argc, char** argv) {
    setup::CSetupApp app(argc, argv);
    return app.Run();
}
