#!/bin/bash
# Starts Velmorine from PortMaster's Ports menu. The game, its saves and keys.conf live in the
# folder "velmorine" beside this script, where a player can reach them from a PC.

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
source "$controlfolder/control.txt"
[ -f "$controlfolder/mod_${CFW_NAME}.txt" ] && source "$controlfolder/mod_${CFW_NAME}.txt"
get_controls

GAMEDIR="$(cd "$(dirname "$0")" && pwd)/velmorine"
cd "$GAMEDIR" || exit 1

# Every library the game needs but SDL 2 and the system's own comes with it.
export LD_LIBRARY_PATH="$GAMEDIR/libs.${DEVICE_ARCH:-aarch64}:$LD_LIBRARY_PATH"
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
