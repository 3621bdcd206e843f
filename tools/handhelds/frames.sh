# Sourced: watches a game run under SDL 2's dummy video driver with SDL_VIDEO_DUMMY_SAVE_FRAMES
# set, which writes every frame shown as SDL_window1-NNNNNNNN.bmp into the game's working folder.
# until_frame DIR PID N: returns once frame N has been shown (0), or the process PID ended or two
# minutes passed (1); only the last two frames are kept meanwhile. Plain bash and coreutils, so
# that it runs inside the stand-in device too.
until_frame() {
  local dir="$1" pid="$2" wanted="$3" i n last number
  local -a frames
  for ((i = 0; i < 1200; ++i)); do
    sleep 0.1
    frames=("$dir"/SDL_window*-*.bmp)
    [[ -e "${frames[0]}" ]] || { kill -0 "$pid" 2>/dev/null && continue; return 1; }
    n=${#frames[@]}
    ((n <= 2)) || rm -f "${frames[@]:0:n-2}"
    last="${frames[n - 1]##*-}"
    number=$((10#${last%.bmp}))
    ((number < wanted)) || return 0
    kill -0 "$pid" 2>/dev/null || return 1
  done
  return 1
}
