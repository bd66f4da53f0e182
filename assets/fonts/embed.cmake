# The launcher's three typefaces: Atkinson Hyperlegible and Alegreya Sans
# from the npm font packages that scripts/deps fetches, and a free stand-in
# for LT Museum (DejaVu Serif Bold, from Debian's fonts-dejavu-core), and
# DejaVu Sans for the few symbols the others lack (close, star, check mark,
# up and down triangles), and Noto Emoji (outlines, from its npm font
# package) for the emoji they lack.
set(_npm_fonts ${PROJECT_SOURCE_DIR}/.deps/fonts/npm/node_modules/@expo-google-fonts)
set(_brusk_fonts
  fonts/atkinson-hyperlegible-regular.ttf ${_npm_fonts}/atkinson-hyperlegible/400Regular/AtkinsonHyperlegible_400Regular.ttf
  fonts/alegreya-sans-medium.ttf ${_npm_fonts}/alegreya-sans/500Medium/AlegreyaSans_500Medium.ttf
  fonts/lt-museum-stand-in.ttf /usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf
  fonts/dejavu-sans-symbols.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  fonts/noto-emoji.ttf ${_npm_fonts}/noto-emoji/400Regular/NotoEmoji_400Regular.ttf)
list(LENGTH _brusk_fonts _n)
math(EXPR _last "${_n} - 1")
foreach(_i RANGE 0 ${_last} 2)
  math(EXPR _j "${_i} + 1")
  list(GET _brusk_fonts ${_i} _name)
  list(GET _brusk_fonts ${_j} _path)
  if(EXISTS ${_path})
    list(APPEND BRUSK_EMBED_EXTRA ${_name} ${_path})
  else()
    message(WARNING "font ${_path} is missing (run scripts/deps); ${_name} falls back to the built-in font")
  endif()
endforeach()
