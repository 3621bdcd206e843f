#!/bin/bash
# Starts Velmorine from PortMaster's Ports menu. The game, its saves and keys.conf live in the
# folder "velmorine" beside this script, where a player can reach them from a PC.

GAMEDIR="$(cd "$(dirname "$0")" && pwd)/velmorine"

# PortMaster keeps its control folder in one of a few places, by system.
XDG_DATA_HOME=${XDG_DATA_HOME:-$HOME/.local/share}
if [ -d "/opt/system/Tools/PortMaster/" ]; then
  controlfolder="/opt/system/Tools/PortMaster"
elif [ -d "/opt/tools/PortMaster/" ]; then
  controlfolder="/opt/tools/PortMaster"
elif [ -d "$XDG_DATA_HOME/PortMaster/" ]; then
  controlfolder="$XDG_DATA_HOME/PortMaster"
else
  controlfolder="/roms/ports/PortMaster"
fi

# The device's own settings (ESUDO, DEVICE_ARCH, the pad's mapping) and PortMaster's functions.
# Without them the pad has no mapping and nothing hands the device back to its menu, so the game
# does not start; log.txt says why, where a player looking from a PC will see it.
if [ ! -f "$controlfolder/control.txt" ]; then
  echo "Velmorine did not start: PortMaster's control.txt is not in $controlfolder" \
    "(install or update PortMaster)." > "$GAMEDIR/log.txt"
  exit 1
fi
source "$controlfolder/control.txt"
[ -f "$controlfolder/mod_${CFW_NAME}.txt" ] && source "$controlfolder/mod_${CFW_NAME}.txt"
get_controls

cd "$GAMEDIR" || exit 1

# Every library the game needs but SDL 2 and the system's own comes with it. An empty entry in
# the list would mean the working folder, so none is added when the system sets no list.
export LD_LIBRARY_PATH="$GAMEDIR/libs.${DEVICE_ARCH:-aarch64}${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
# The pad reaches the game through SDL 2's game controller, with PortMaster's mapping of this
# device's buttons; the game reads them by the letters printed on them.
export SDL_GAMECONTROLLERCONFIG="$sdl_controllerconfig"
export SDL12COMPAT_USE_GAME_CONTROLLERS=1

if type pm_platform_helper > /dev/null 2>&1; then
  pm_platform_helper "$GAMEDIR/velmorine"
fi

# Start+Select or Start+L+R ends the game, which stores its settings first.
./velmorine > "$GAMEDIR/log.txt" 2>&1
status=$?

pm_finish
exit $status
