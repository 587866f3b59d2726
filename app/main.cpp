// Program entry: every start asks for the screen mode in the setup dialog, then runs the demo.
#include "app/PrepareSettings.h"
#include "app/RunDemo.h"

int main() {
    return runDemo(prepareSettings);
}
