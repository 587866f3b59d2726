# The setup dialog and the settings function, as the static library demo_dialog. The dialog's
# template and font live in resources/ and are compiled into a GResource bundle linked in here.
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)

set(dialog_resource_dir ${CMAKE_SOURCE_DIR}/resources)
set(dialog_resource_xml ${dialog_resource_dir}/setup_dialog.gresource.xml)
set(dialog_generated_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(dialog_resource_c ${dialog_generated_dir}/app/setup_dialog_resource.c)
set(dialog_resource_h ${dialog_generated_dir}/app/setup_dialog_resource.h)

add_custom_command(
    OUTPUT ${dialog_resource_c} ${dialog_resource_h}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dialog_generated_dir}/app
    COMMAND ${GLIB_COMPILE_RESOURCES} --sourcedir=${dialog_resource_dir} --manual-register --c-name=setup_dialog
            --generate-source --target=${dialog_resource_c} ${dialog_resource_xml}
    COMMAND ${GLIB_COMPILE_RESOURCES} --sourcedir=${dialog_resource_dir} --manual-register --c-name=setup_dialog
            --generate-header --target=${dialog_resource_h} ${dialog_resource_xml}
    DEPENDS ${dialog_resource_xml} ${dialog_resource_dir}/setup_dialog.ui ${dialog_resource_dir}/setup_dialog.css
    COMMENT "Compiling the setup dialog's resources"
    VERBATIM)
# The generated bundle is one long string literal, longer than ISO C promises to accept.
set_source_files_properties(${dialog_resource_c} PROPERTIES COMPILE_OPTIONS "-Wno-overlength-strings")

add_library(demo_dialog STATIC
    ${CMAKE_CURRENT_LIST_DIR}/SetupDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PrepareSettings.cpp
    ${dialog_resource_c}
    ${dialog_resource_h})
target_include_directories(demo_dialog PUBLIC ${PROJECT_SOURCE_DIR} PRIVATE ${dialog_generated_dir})
target_link_libraries(demo_dialog PUBLIC PkgConfig::GTK3 kit_sys)
