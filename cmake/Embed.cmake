# embed_binary(<target> <symbol> <file>)
# Links <file> into <target> as read-only data: `extern const unsigned char <symbol>[]` and
# `extern const unsigned int <symbol>_size`. The bytes go in through the assembler's .incbin,
# so a large module costs no compile time.
function(embed_binary target symbol file)
    get_filename_component(abs ${file} ABSOLUTE)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.S)
    file(WRITE ${out}.in
"    .section .rodata
    .global ${symbol}
    .global ${symbol}_size
    .balign 16
${symbol}:
    .incbin \"${abs}\"
${symbol}_end:
    .balign 4
${symbol}_size:
    .int ${symbol}_end - ${symbol}
    .section .note.GNU-stack,\"\",@progbits
")
    configure_file(${out}.in ${out} COPYONLY)
    set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS ${abs})
    target_sources(${target} PRIVATE ${out})
endfunction()
