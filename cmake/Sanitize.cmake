# Sanitizer builds (DEMO_SANITIZE, e.g. address,undefined): every target compiled and linked with the
# sanitizers, any report fatal, frame pointers kept so that reports show whole stacks through our code.
# `demo_sanitize_executables()`, called once all targets exist, links tests/sanitizers/KeepLibrariesLoaded.c
# into every program. Does nothing without DEMO_SANITIZE.
if(DEMO_SANITIZE)
    add_compile_options(-fsanitize=${DEMO_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${DEMO_SANITIZE} -Wl,--export-dynamic-symbol=dlclose)
endif()

function(demo_sanitize_executables_in dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            target_link_libraries(${target} PRIVATE keep_libraries_loaded)
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        demo_sanitize_executables_in(${subdir})
    endforeach()
endfunction()

function(demo_sanitize_executables)
    if(NOT DEMO_SANITIZE)
        return()
    endif()
    add_library(keep_libraries_loaded OBJECT ${CMAKE_SOURCE_DIR}/tests/sanitizers/KeepLibrariesLoaded.c)
    demo_sanitize_executables_in(${CMAKE_SOURCE_DIR})
endfunction()
