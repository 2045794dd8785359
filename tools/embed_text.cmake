# Writes a C++ source that holds a text file whole as a std::string_view, so that the program
# reads nothing from disk at run time. Run as a build step:
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<name> -P embed_text.cmake
# The text goes in as one raw string literal; the step refuses a text that would end the
# literal early or that holds NUL bytes, rather than embed something else than the file.
file(READ "${INPUT}" content)
file(SIZE "${INPUT}" size)
string(LENGTH "${content}" length)
if(NOT length EQUAL size)
  message(FATAL_ERROR "${INPUT}: ${size} bytes read as ${length} (NUL bytes?)")
endif()
string(FIND "${content}" ")tolvane\"" end_mark)
if(NOT end_mark EQUAL -1)
  message(FATAL_ERROR "${INPUT}: holds the literal's end mark")
endif()
string(FIND "${content}" "\r" carriage_return)
if(NOT carriage_return EQUAL -1)
  message(FATAL_ERROR "${INPUT}: a raw literal would not keep its carriage returns")
endif()
cmake_path(GET INPUT FILENAME name)
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${name} by embed_text.cmake. Do not edit.\n"
  "#include <string_view>\n\n"
  "namespace tolvane::embedded {\n"
  "extern const std::string_view ${SYMBOL};\n"
  "static constexpr char k${SYMBOL}Bytes[] = R\"tolvane(${content})tolvane\";\n"
  "const std::string_view ${SYMBOL}{k${SYMBOL}Bytes, sizeof k${SYMBOL}Bytes - 1};\n"
  "}  // namespace tolvane::embedded\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
