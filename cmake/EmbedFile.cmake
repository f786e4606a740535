# cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=Function -DHEADER=dir/File.h -P EmbedFile.cmake
# writes a C++ file whose function NAME() returns the input file's bytes.
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," body "${bytes}")
string(REGEX REPLACE "((('\\\\x[0-9a-f][0-9a-f]',){16}))" "\\1\n    " body "${body}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} by cmake/EmbedFile.cmake; do not edit.
#include \"${HEADER}\"

namespace {
const char kBytes[] = {
    ${body}'\\0'};
} // namespace

std::string ${NAME}() {
  return std::string(kBytes, ${size});
}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
