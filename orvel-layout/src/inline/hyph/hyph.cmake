# The hyphenation patterns (hyph-utf8, as Debian's librust-hyphenation-dev
# 0.7.1 ships them; licences in patterns/hyph-*.lic.txt) are compiled at
# build time into one trie blob per file and linked into orvel-layout; the
# table in dictionaries.cpp names them by file code.
set(ORVEL_HYPH_CODES
  af as be bg bn ca cs da de-1996 el-monoton en-us es et fi fr gl gu hi hr hu is it ka kmr kn
  la lt ml mn-cyrl mr nb nl or pa pl pt ru sa sh-latn sk sl sr-cyrl sv ta te tk tr uk)
set(ORVEL_HYPH_BLOBS "")
set(hyph_dir ${CMAKE_CURRENT_SOURCE_DIR}/src/inline/hyph/patterns)
foreach(code IN LISTS ORVEL_HYPH_CODES)
  set(blob ${CMAKE_CURRENT_BINARY_DIR}/hyph/${code}.hyph)
  add_custom_command(
    OUTPUT ${blob}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/hyph
    COMMAND orvel-hyph-compile ${hyph_dir}/hyph-${code}.pat.txt ${hyph_dir}/hyph-${code}.hyp.txt ${blob}
    DEPENDS orvel-hyph-compile ${hyph_dir}/hyph-${code}.pat.txt ${hyph_dir}/hyph-${code}.hyp.txt
    COMMENT "Compiling the ${code} hyphenation patterns"
    VERBATIM)
  list(APPEND ORVEL_HYPH_BLOBS ${blob})
endforeach()
add_custom_target(orvel-hyph-blobs DEPENDS ${ORVEL_HYPH_BLOBS})
add_dependencies(orvel-layout orvel-hyph-blobs)
lw_embed_files(orvel-layout hyph_patterns FILES ${ORVEL_HYPH_BLOBS})
