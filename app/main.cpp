// Program entry: the demo with the framework's default window settings.
#include "app/RunDemo.h"

int main() { return runDemo(nullptr); }
