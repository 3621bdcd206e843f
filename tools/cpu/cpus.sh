# The CPUs the game is cross-built for and checked on, by Debian architecture name: each one's
# compiler triple and the qemu-user command that runs its programs. Sourced by the other scripts.
# cpu_known ARCH: whether ARCH is one of them. cpu_describe ARCH: sets cpu_triple and cpu_qemu.
cpu_all=(armel arm64 mipsel s390x)

cpu_known() {
  local a
  for a in "${cpu_all[@]}"; do [[ "$a" == "$1" ]] && return 0; done
  return 1
}

cpu_describe() {
  case "$1" in
    # The handheld's CPU family. Debian's armel libraries are ARMv5TE code and the SDL2 beneath
    # sdl12-compat issues one ARMv6 CP15 barrier that qemu's ARMv5 CPUs reject, so arm1136
    # (ARMv6); our own code is built for ARMv4T (cmake/armel-debian.cmake).
    armel) cpu_triple=arm-linux-gnueabi cpu_qemu=(qemu-arm -cpu arm1136) ;;
    arm64) cpu_triple=aarch64-linux-gnu cpu_qemu=(qemu-aarch64) ;;
    # The CPU of today's 320x240 handhelds.
    mipsel) cpu_triple=mipsel-linux-gnu cpu_qemu=(qemu-mipsel) ;;
    # Big-endian: the files must still be the little-endian words every other CPU writes.
    s390x) cpu_triple=s390x-linux-gnu cpu_qemu=(qemu-s390x) ;;
    *)
      echo "Unknown CPU '$1': one of ${cpu_all[*]}" >&2
      return 1
      ;;
  esac
}
