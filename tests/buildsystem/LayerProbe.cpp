// A file of a layer that includes TAMBER_PROBE_HEADER: it compiles only if that layer's include
// paths reach the header (tests/buildsystem/CMakeLists.txt).
#include TAMBER_PROBE_HEADER
