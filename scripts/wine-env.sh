# Shared Wine and display plumbing, sourced by the runner, the journeys, the demo and the test run.
#
#   vx_wine_setup STATE_DIR   sets WINE32, WINE64, WINESERVER, WINEDEBUG, VX_WINE_STATE
#   vx_pe_arch FILE           prints x86 or x64, the machine a PE file is built for
#   vx_wine_loader ARCH       prints the loader that runs programs of that machine
#   vx_ensure_display         gives DISPLAY a live X server (starts Xvfb when none is set)
#   vx_ensure_pristine        creates the shared prefix once: fonts mapped, user folders real
#   vx_fresh_prefix DIR       copies the pristine prefix to DIR (cheap compared to creating one)
#   vx_start_server PREFIX    starts a wineserver for PREFIX, detached from our pipes
#   vx_stop_server PREFIX     ends that prefix's wineserver and every Wine process in it
#   vx_stop_session           ends the Wine servers of the build folder and the Xvfb it started
#
# Every prefix is a 64-bit one. 64-bit programs run with the 64-bit loader; 32-bit programs run
# with the 32-bit loader in the same prefix, as 64-bit Windows runs them (WOW64: the x86 program
# files folder, the 32-bit registry view). Tools that inspect the prefix (reg, the prefix's
# creation) always run 64-bit, so they see the registry as a 64-bit reader does.
#
# Wine processes that outlive a program (wineserver, services, explorer) must never hold the
# standard output of a test: CTest would wait for them. Everything long-lived is started here
# with its descriptors on /dev/null. Servers and the display also end by themselves a while
# after their last client, so that an interrupted run leaves nothing behind for long.

VX_IDLE_SECONDS=120
# Raised whenever vx_ensure_pristine makes prefixes differently (2: Chinese face with a real bold).
VX_PRISTINE_RECIPE=2

vx_wine_setup() {
  VX_WINE_STATE=$1
  mkdir -p "$VX_WINE_STATE"
  WINE64=${WINE64:-/usr/lib/wine/wine64}
  WINE32=${WINE32:-/usr/lib/wine/wine}
  WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver64}
  export WINEDEBUG=${VX_WINEDEBUG:--all}
  # VX_DLLOVERRIDES adds overrides for one run (a test that lets planted native libraries load).
  export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=${VX_DLLOVERRIDES:+;$VX_DLLOVERRIDES}"
  export LC_ALL=C.UTF-8
  export WINEARCH=win64
  VX_PRISTINE=$VX_WINE_STATE/prefix
}

# The Machine field of the COFF header: 0x14c for x86, 0x8664 for x64.
vx_pe_arch() {
  local pe machine
  pe=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  [ -n "$pe" ] || return 1
  machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$1" 2>/dev/null | tr -d ' ')
  case $machine in
    014c) echo x86 ;;
    8664) echo x64 ;;
    *) return 1 ;;
  esac
}

vx_wine_loader() {
  case $1 in
    x86) echo "$WINE32" ;;
    *) echo "$WINE64" ;;
  esac
}

vx_display_alive() {
  [ -n "${1:-}" ] && xdpyinfo -display "$1" >/dev/null 2>&1
}

# The pid of the Xvfb this state folder started, while it runs.
vx_own_xvfb() {
  local pid
  pid=$(cat "$VX_WINE_STATE/xvfb.pid" 2>/dev/null) || return 1
  [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ] && echo "$pid"
}

# Xvfb picks a free display itself (-displayfd) and claims it atomically through its lock file,
# so test runs in other build folders starting at the same moment never share one.
vx_ensure_display() {
  if [ -n "${DISPLAY:-}" ] && vx_display_alive "$DISPLAY"; then return 0; fi
  local file=$VX_WINE_STATE/display
  exec 8>"$VX_WINE_STATE/display.lock"
  flock 8
  # Ours only while the Xvfb we started lives: another server may hold that number later.
  if [ -f "$file" ] && vx_own_xvfb >/dev/null && vx_display_alive "$(cat "$file")"; then
    export DISPLAY=$(cat "$file"); flock -u 8; exec 8>&-; return 0
  fi
  rm -f "$file" "$VX_WINE_STATE/xvfb.pid"
  local number=$VX_WINE_STATE/display.number
  rm -f "$number"
  # The inner shell records its own pid, then becomes Xvfb.
  setsid bash -c 'echo $$ >"$1"; exec Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -ac \
    -terminate "$2" 3>"$3"' vx-xvfb "$VX_WINE_STATE/xvfb.pid" "$VX_IDLE_SECONDS" "$number" \
    </dev/null >/dev/null 2>&1 8>&- &
  local i n=""
  for i in $(seq 1 100); do
    n=$(cat "$number" 2>/dev/null)
    [ -n "$n" ] && vx_display_alive ":$n" && break
    n=""
    sleep 0.1
  done
  rm -f "$number"
  if [ -z "$n" ]; then
    vx_stop_display
    flock -u 8; exec 8>&-
    echo "wine-env: could not start Xvfb" >&2
    return 1
  fi
  echo ":$n" >"$file"
  export DISPLAY=":$n"
  flock -u 8; exec 8>&-
}

# Ends the Xvfb this state folder started, if it is still ours.
vx_stop_display() {
  local pid
  if pid=$(vx_own_xvfb); then
    kill "$pid" 2>/dev/null
    local i
    for i in $(seq 1 50); do
      [ -d "/proc/$pid" ] || break
      sleep 0.1
    done
  fi
  rm -f "$VX_WINE_STATE/xvfb.pid" "$VX_WINE_STATE/display"
}

vx_start_server() {
  WINEPREFIX=$1 setsid "$WINESERVER" -p"$VX_IDLE_SECONDS" </dev/null >/dev/null 2>&1 || true
  # Start the prefix's own services now, so that no test program ends up as their parent.
  WINEPREFIX=$1 "$WINE64" cmd /c exit </dev/null >/dev/null 2>&1 || true
}

vx_stop_server() {
  WINEPREFIX=$1 "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
  WINEPREFIX=$1 "$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
}

# Ends the Wine servers of every prefix in the build folder (the pristine one, copies a killed test
# left, the journeys' and the demo's), then the display this state folder started. A state folder
# outside a build folder has only its own prefixes.
vx_stop_session() {
  local build reg
  build=$(dirname "$VX_WINE_STATE")
  [ -f "$build/CMakeCache.txt" ] || build=$VX_WINE_STATE
  while IFS= read -r reg; do
    vx_stop_server "$(dirname "$reg")"
  done < <(find "$build" -maxdepth 4 -path '*/prefix/system.reg' 2>/dev/null)
  vx_stop_display
}

# Replace the links to the Unix home by real folders: a shortcut test must write inside the prefix.
vx_unlink_user_folders() {
  local d
  for d in "$1"/drive_c/users/*/; do
    local f
    for f in Desktop Documents Downloads Music Pictures Videos Templates "My Documents"; do
      if [ -L "$d$f" ]; then rm -f "$d$f"; mkdir -p "$d$f"; fi
    done
  done
}

vx_ensure_pristine() {
  exec 9>"$VX_WINE_STATE/prefix.lock"
  flock 9
  # A prefix made before the 32-bit Wine was installed lacks the 32-bit system: made again.
  if [ -x "$WINE32" ] && [ ! -f "$VX_PRISTINE/drive_c/windows/syswow64/kernel32.dll" ]; then
    rm -f "$VX_PRISTINE/.vx-ready"
  fi
  # A prefix made by an older recipe (see VX_PRISTINE_RECIPE) is made again.
  if [ "$(cat "$VX_PRISTINE/.vx-ready" 2>/dev/null)" != "$VX_PRISTINE_RECIPE" ]; then
    rm -rf "$VX_PRISTINE"
    echo "wine-env: creating Wine prefix $VX_PRISTINE (once)" >&2
    WINEPREFIX=$VX_PRISTINE "$WINE64" wineboot --init </dev/null >/dev/null 2>&1
    local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
    local pair
    # The skins' Chinese face has a bold of its own whose ideographs are one em wide, as Noto Sans
    # CJK SC has; WenQuanYi Micro Hei has no bold, and Wine's thickened one is wider, so bold
    # captions would no longer fit the labels the skins give them.
    for pair in "微软雅黑=Noto Sans CJK SC" "Microsoft YaHei=Noto Sans CJK SC" \
                "Arial=Liberation Sans" "Arial Narrow=Liberation Sans"; do
      WINEPREFIX=$VX_PRISTINE "$WINE64" reg add "$key" /v "${pair%%=*}" /t REG_SZ \
        /d "${pair#*=}" /f </dev/null >/dev/null 2>&1
    done
    # Wine's own dialogs (message boxes, the folder picker) draw with Tahoma, which has no
    # Chinese glyphs: link it to the Chinese font, as a Chinese system links its UI font.
    WINEPREFIX=$VX_PRISTINE "$WINE64" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
      /v Tahoma /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f </dev/null >/dev/null 2>&1
    # Let the server end by itself: it writes the registry to disk as it exits.
    WINEPREFIX=$VX_PRISTINE "$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
    vx_unlink_user_folders "$VX_PRISTINE"
    echo "$VX_PRISTINE_RECIPE" >"$VX_PRISTINE/.vx-ready"
  fi
  flock -u 9
  exec 9>&-
}

vx_fresh_prefix() {
  rm -rf "$1"
  mkdir -p "$(dirname "$1")"
  cp -a "$VX_PRISTINE" "$1"
}
