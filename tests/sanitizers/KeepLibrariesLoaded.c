/* Linked into every program of a sanitizer build, and only there: libraries that the system's own code
 * loads at run time (Mesa's driver and LLVM behind EGL and GLX, libdbus behind SDL, GTK's modules) stay
 * loaded until the process ends. Unloaded, the memory that their globals still point to would look leaked
 * at exit, in a module LeakSanitizer can no longer name; kept, only true leaks are reported, each with the
 * library it came from. Nothing else changes: a library loaded again is simply found loaded. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
