# Sourced by the scripts, after they set root: the build folders of CMakePresets.json.
# tamber_preset DIR prints the preset whose build folder DIR is (build, build-tsan, build-asan,
# build-bench or build-fuzz of this tree), or nothing for any other folder.
tamber_preset() {
  local tree
  tree=$(realpath -m "$root")
  case $(realpath -m "$1") in
    "$tree/build") echo plain ;;
    "$tree/build-tsan") echo thread-sanitizer ;;
    "$tree/build-asan") echo address-sanitizer ;;
    "$tree/build-bench") echo release-benchmark ;;
    "$tree/build-fuzz") echo fuzz ;;
  esac
}
