# The road of scripts/run --road, sourced by it: signs in as a player does, with xdotool on the
# program's own Xvfb display, and checks each step in the window's pictures (ImageMagick, saved as
# build/run/road-*.png) and in what the peers logged. Each step that fails says what it expected;
# walk_road then answers non-zero.

# The account of the login peer, typed as the player types it.
road_account=player@example.com
road_password=Road-Pass-4711
# The licence agreement version the account has accepted: the current one of its home territory.
road_accepted_eula=1
# The character the second walk names on the command line: the login peer's one character.
road_character="Kest Ravel"

# How many messages $3 the $2 server ("login" or "game") of the peer writing folder $1 logged.
peer_messages() {
  "$python" - "$1/events" "$2" "$3" <<'PYTHON'
import json
import sys

events, server, message = sys.argv[1], sys.argv[2], int(sys.argv[3])
count = 0
try:
    for line in open(events):
        event = json.loads(line)
        count += event.get("server") == server and event.get("msg") == message
except FileNotFoundError:
    pass
print(count)
PYTHON
}

# Field $4 of every message $3 that the $2 server of the peer writing folder $1 logged, one a line.
peer_field() {
  "$python" - "$1/events" "$2" "$3" "$4" <<'PYTHON'
import json
import sys

events, server, message, field = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
for line in open(events):
    event = json.loads(line)
    if event.get("server") == server and event.get("msg") == message:
        print(event["values"][field])
PYTHON
}

# Waits up to $4 seconds until the peer of folder $1 has logged message $3 of its server $2.
await_message() {
  for _ in $(seq $(($4 * 10))); do
    [ "$(peer_messages "$1" "$2" "$3")" -gt 0 ] && return 0
    sleep 0.1
  done
  echo "run: road: the $2 peer logged no message $3 within $4 s" >&2
  return 1
}

# Whether any file under build/run holds the password, as UTF-8 or as UTF-16LE.
password_kept() {
  local utf16
  utf16=$(printf '%s' "$road_password" | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 | tr -d ' \n' | sed 's/../\\x&/g')
  grep -rlF -- "$road_password" "$run" 2>/dev/null
  grep -rlaP -- "$utf16" "$run" 2>/dev/null
}

# Where art file $2's colour shows in picture $1 (of the window): the box around it, as
# "width height left top", empty when it does not show.
art_box() {
  local color box
  color=$(art_color "$2")
  box=$(convert "$run/$1" -alpha off -fuzz 3% -fill black +opaque "#$color" -fill white -opaque "#$color" \
    -format '%@' info: 2>/dev/null)
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  [ "${BASH_REMATCH[1]}" -gt 0 ] || return 1
  echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]} ${BASH_REMATCH[3]} ${BASH_REMATCH[4]}"
}

# The largest piece of art file $2's colour in picture $1 of the window (art_pieces), as "width
# height left top": what a player aims at. The box around every pixel of that colour can take in
# stray pixels elsewhere, such as those a modal question's backdrop darkens into the colour, and its
# middle then misses the art.
art_piece() {
  art_pieces "$1" "$2" | largest_box
}

# The largest of the lines "width height left top" read from standard input; false when none.
largest_box() {
  local box
  box=$(awk '{ print $1 * $2, $0 }' | sort -k1,1nr | head -n 1 | cut -d ' ' -f 2-)
  [ -n "$box" ] && echo "$box"
}

# Clicks the middle of art file $2 in picture $1 of the window (art_piece).
click_art() {
  local box
  if ! box=$(art_piece "$1" "$2"); then
    echo "run: road: $1 shows no art $2 to click" >&2
    return 1
  fi
  click_box "$box"
}

# Clicks the middle of box $1 ("width height left top") of the window.
click_box() {
  local w h x y window
  read -r w h x y <<<"$1"
  window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | tail -n 1)
  xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) && sleep 0.3 && xdotool click 1 && sleep 0.3
}

# The words tesseract reads in box $2 ("width height left top") of picture $1 of the window, on one
# line in lower case. The interface's text is small, light on dark art in dialogs and dark on light
# art on buttons: the part is grown twice and read as it is and inverted. One thread: on a loaded
# machine tesseract's threads take minutes over what one does in seconds.
box_words() {
  local w h x y negate
  read -r w h x y <<<"$2"
  [ -n "$y" ] || return 0
  for negate in "" -negate; do
    convert "$run/$1" -crop "${w}x$h+$x+$y" +repage -alpha off -colorspace gray -resize 200% ${negate:+"$negate"} \
      png:- 2>/dev/null |
      OMP_THREAD_LIMIT=1 tesseract stdin stdout --psm 11 2>/dev/null
  done | tr -s '\n ' ' ' | tr '[:upper:]' '[:lower:]'
}

# The words tesseract reads in picture $1 of the window where art file $2 shows: in its largest
# piece, or with $3 "all" in every piece of it (a row of buttons of one art).
art_words() {
  local box
  if [ "${3:-}" = all ]; then
    while read -r box; do box_words "$1" "$box"; done < <(art_pieces "$1" "$2")
  else
    box_words "$1" "$(art_pieces "$1" "$2" | sort -k1,1nr | head -n 1)"
  fi
}

# Whether the words $3 (tesseract's reading, on one line in lower case) of picture $1 hold each of
# the words $2 (a list), in any case; $4 says whose words they are. Says what it expected and what
# it read when not.
expect_read() {
  local word missing=()
  for word in $2; do
    [[ "$3" == *"${word,,}"* ]] || missing+=("$word")
  done
  if [ ${#missing[@]} -ne 0 ]; then
    echo "run: road: $1 shows no \"${missing[*]}\", expected the words \"$2\" of $4; tesseract read \"$3\"" >&2
    return 1
  fi
  echo "run: road: $1 shows the words \"$2\" of $4"
}

# Whether picture $1 shows each of the words $2 (a list) where art file $3 shows, as tesseract reads
# them; $4 says whose words they are; with $5 "all" they are read in every piece of the art, not
# only its largest.
expect_words() {
  expect_read "$1" "$2" "$(art_words "$1" "$3" "${5:-}")" "$4"
}

# Whether picture $1 shows each of the words $2 (a list) in the window's top 100 rows, where the
# creation wizard's state bar and title stand; $3 says whose words they are.
expect_top_words() {
  local w
  read -r w <<<"$(convert "$run/$1" -format '%w' info:)"
  expect_read "$1" "$2" "$(box_words "$1" "$w 100 0 0")" "$3"
}

# Waits up to $2 seconds until picture $1 of the window shows the login screen: a new archive's
# program first downloads its manifest in a window of the same title, which a loaded machine shows
# for a while. Checks the last picture out loud either way.
await_login() {
  for _ in $(seq "$2"); do
    screenshot "$1" >/dev/null
    check_login "$1" >/dev/null 2>&1 && break
    sleep 1
  done
  check_login "$1"
}

# The login screen in picture $1; the player types the account, Tab, password $2 and Return. Answers
# 1 when the login dialog's labels do not read, 2 when the player could not type.
road_type_login() {
  local ok=0
  await_login "$1" 60 || return 2
  expect_words "$1" "Account Password" 134731 "the login dialog's labels" || ok=1
  # The player clicks into the focused account field, which the window's keys then reach.
  click_art "$1" 134717 || return 2
  xdotool type --delay 60 "$road_account" && xdotool key Tab &&
    xdotool type --delay 60 "$2" && xdotool key Return || return 2
  return $ok
}

# The login screen (picture $1, road-login.png when not given); the player types the account, Tab,
# the password and Return, and the login peer of folder $2 ($run/peer when not given) logs one login.
road_sign_in() {
  local picture=${1:-road-login.png} peer=${2:-$run/peer} ok=0
  road_type_login "$picture" "$road_password" || ok=$?
  [ $ok -le 1 ] || return 1
  road_expect_logins "$peer" 1 "at the sign-in" || return 1
  echo "run: road: the login peer logged one login (message 56)"
  return $ok
}

# Waits up to 15 s for the login peer of folder $1 to log $2 logins (message 56); fails, naming
# the moment $3, when it logged another number.
road_expect_logins() {
  local peer=$1 expected=$2 logins
  for _ in $(seq 150); do
    [ "$(peer_messages "$peer" login 56)" -ge "$expected" ] && break
    sleep 0.1
  done
  logins=$(peer_messages "$peer" login 56)
  if [ "$logins" -ne "$expected" ]; then
    echo "run: road: $3 the login peer logged $logins logins (message 56), expected $expected" >&2
    return 1
  fi
}

# A password the login peer refuses, with its error 24, which has the generic error text.
road_wrong_password=Road-Pass-0000

# The login screen; the player signs in with a wrong password: the error box shows over the login
# dialog with the generic error's words and its code (road-refused.png), a click on its OK button
# (the one default button at rest: the login dialog's own is disabled meanwhile) closes it
# (road-refused-closed.png), and the player types the right password into the emptied password
# field, which has the focus, and Return: the login peer logs the second login.
road_refused_sign_in() {
  local peer=$run/peer ok=0 words
  road_type_login road-login.png "$road_wrong_password" || ok=$?
  [ $ok -le 1 ] || return 1
  await_message "$peer" login 56 15 || return 1
  sleep 2
  screenshot road-refused.png
  expect_words road-refused.png "server request error 024" 134731 "the error box" all || return 1
  click_art road-refused.png 134702 || return 1
  sleep 1
  screenshot road-refused-closed.png
  words=$(art_words road-refused-closed.png 134731 all)
  if [[ "$words" == *"error 024"* ]]; then
    echo "run: road: road-refused-closed.png still shows the error box after a click on its OK; tesseract read \"$words\"" >&2
    return 1
  fi
  check_login road-refused-closed.png || return 1
  echo "run: road: a click on the error box's OK closes it"
  xdotool type --delay 60 "$road_password" && xdotool key Return
  road_expect_logins "$peer" 2 "after the refused login" || return 1
  echo "run: road: the sign-in after the refused one reached the login peer (message 56)"
  return $ok
}

# Character select after the login: the selector's band across the window, the account's one
# character's card (map 0's region picture) and the empty card beside it, the Info panel of the
# selected character, the Play button and the captions of the regular buttons; in picture $1
# (road-select.png when not given).
road_select() {
  local picture=${1:-road-select.png}
  sleep 4
  screenshot "$picture"
  local png="$run/$picture" w h ok=0
  read -r w h <<<"$(convert "$png" -format '%w %h' info:)"
  expect_art "$png" 200570 $((w * 150)) || ok=1
  expect_art "$png" 164400 $((64 * 64)) || ok=1
  expect_art "$png" 164398 $((64 * 64)) || ok=1
  expect_art "$png" 296984 $((64 * 64)) || ok=1
  expect_art "$png" 134702 $((96 * 24)) || ok=1
  expect_words "$picture" Play 134702 "the Play button" || ok=1
  # Of "Log Out" only "Out": tesseract takes this font's small "L" for a "u".
  expect_words "$picture" "Create Delete Account Out Rename" 134705 "the regular buttons" all || ok=1
  [ $ok -eq 0 ] && echo "run: road: $picture shows the selector's band, two cards, Info, Play and the regular buttons"
  return $ok
}

road_password_gone() {
  local holders
  holders=$(password_kept)
  if [ -n "$holders" ]; then
    echo "run: road: these files hold the password, expected none:" >&2
    echo "$holders" | sed 's/^/run:   /' >&2
    return 1
  fi
  echo "run: road: no file under $run holds the password (UTF-8, UTF-16LE)"
}

# Waits up to $4 seconds until the peer of folder $1 has logged message $3 of its server $2 after
# message $5 (the order of the two).
await_after() {
  for _ in $(seq $(($4 * 10))); do
    "$python" - "$1/events" "$2" "$5" "$3" <<'PYTHON' && return 0
import json
import sys

events, server, first, then = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
seen = []
for line in open(events):
    event = json.loads(line)
    if event.get("server") == server and "msg" in event:
        seen.append(event["msg"])
sys.exit(0 if first in seen and then in seen[seen.index(first) + 1:] else 1)
PYTHON
    sleep 0.1
  done
  echo "run: road: the $2 peer logged no message $3 after message $5 within $4 s" >&2
  return 1
}

# What loading screen picture $1 (under build/run) must show besides the region art, which the
# caller waited for: the top band along the upper edge, the loading bar's frame and the bottom bar
# along the lower edge, whose middle the bar covers.
loading_shows() {
  local png="$run/$1" w h band ok=0
  read -r w h <<<"$(convert "$png" -format '%w %h' info:)"
  band=$((h * 100 / 768))
  expect_art "$png" 205453 $((w * band * 9 / 10)) "${w}x${band}+0+0" || ok=1
  expect_art "$png" 205424 $((w * 8 / 10 * 8)) || ok=1
  expect_art "$png" 164426 $((w * 20)) "${w}x64+0+$((h - 64))" || ok=1
  [ $ok -eq 0 ] && echo "run: road: $1 shows the loading art of map 0's region, the top band, the loading bar and the bottom bar"
  return $ok
}

# Waits up to 15 s until the login peer of folder $1 has logged a travel request (message 37 or
# 41) for $2.
await_travel() {
  local travel=0
  for _ in $(seq 150); do
    travel=$(($(peer_messages "$1" login 37) + $(peer_messages "$1" login 41)))
    [ "$travel" -gt 0 ] && break
    sleep 0.1
  done
  if [ "$travel" -eq 0 ]; then
    echo "run: road: the login peer logged no travel request (message 37 or 41) for $2 within 15 s" >&2
    return 1
  fi
  echo "run: road: the login peer logged a travel request for $2"
}

# The loading screen opens once the login server has answered the travel request and lasts until
# the map is loaded, which the game server of the file peer of folder $2 holds back until the art
# has shown (for up to 30 s): saves it as picture $1 once map 0's region art shows, within 25 s
# (on a loaded machine the screen that asked for the travel lingers), lets the map load go on,
# and checks the rest of what the screen shows.
await_loading() {
  local ok=1 deadline=$((SECONDS + 25))
  while [ $SECONDS -lt $deadline ]; do
    screenshot "$1" >/dev/null
    expect_art "$run/$1" 134761 $((512 * 384)) 2>/dev/null && ok=0 && break
    sleep 0.2
  done
  touch "$2/release"
  if [ $ok -ne 0 ]; then
    expect_art "$run/$1" 134761 $((512 * 384))
    return 1
  fi
  loading_shows "$1"
}

# The player clicks Play: the login peer logs a travel request, the loading screen shows map 0's
# region art, and the game server sees the arrival (0x8F) and then the map load's answer: the
# road's end.
road_play() {
  click_art road-select.png 134702 || return 1
  if ! await_travel "$run/peer" "the character"; then
    screenshot road-play.png
    return 1
  fi
  # The game server's part is checked whatever the picture showed.
  local ok=0
  await_loading road-loading.png "$run/filepeer" || ok=1
  # The map's answer within 20 s: the road's map (file 5000, which the run put into the archive)
  # is accepted (0x8E); a refused one (0x8A) means the program could not make it current.
  local answer=
  for _ in $(seq 10); do
    for candidate in 8E 8A; do
      await_after "$run/filepeer" game $((0x$candidate)) 1 $((0x8F)) 2>/dev/null && answer=$candidate && break 2
    done
  done
  case "$answer" in
    8E) echo "run: road: the game peer logged the arrival (0x8F), then the accepted map load (0x8E)" ;;
    8A)
      echo "run: road: the game peer logged the arrival (0x8F), then the refused map load (0x8A), expected the accepted one (0x8E)" >&2
      ok=1
      ;;
    *)
      echo "run: road: the game peer logged no arrival (0x8F) followed by the accepted map load (0x8E)" >&2
      ok=1
      ;;
  esac
  return $ok
}

# shellcheck source=scripts/road-storage.bash
source "$root/scripts/road-storage.bash"
# shellcheck source=scripts/road-windows.bash
source "$root/scripts/road-windows.bash"

walk_road() {
  local ok=0
  road_login_keys || ok=1
  if road_refused_sign_in && road_select && road_password_gone && road_play; then
    road_world && road_hub && road_party && road_merchant && road_inventory && road_storage && road_guild &&
      road_map || ok=1
    # The character's dialogs need only the world, wherever the steps before them left the player;
    # so do the windows a player opens from it.
    road_npc || ok=1
    road_world_windows || ok=1
  else
    ok=1
  fi
  if [ -n "$road_failed_steps" ]; then
    echo "run: road: these steps failed: $(tr '\n' ' ' <<<"$road_failed_steps")" >&2
    ok=1
  fi
  return $ok
}

# The pieces of art file $2's colour in picture $1 of the window, one line "width height left top"
# each, pieces of fewer than 64 pixels left out.
art_pieces() {
  local color
  color=$(art_color "$2")
  convert "$run/$1" -alpha off -fuzz 3% -fill black +opaque "#$color" -fill white -opaque "#$color" \
    -define connected-components:verbose=true -define connected-components:area-threshold=64 \
    -connected-components 8 null: 2>/dev/null |
    sed -nE 's/^ *[0-9]+: ([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+) .*(srgb\(255,255,255\)|gray\(255\))$/\1 \2 \3 \4/p'
}

# The lines of standard input that list $1 lacks: what a picture or a peer shows that it did not
# before.
lines_added() {
  comm -13 <(sort <<<"$1") <(sort)
}

# How many logins (message 56) the login peer logged after the first $1.
logins_since() {
  echo $(($(peer_messages "$run/peer" login 56) - $1))
}

# The player clicks Logout on character select (picture $1), the regular button nearest to Play:
# the login page shows again, and within 5 s the login peer logs no login after the one of the
# $2 logged before this walk.
road_logout() {
  local box logins
  box=$(art_pieces "$1" 134705 | sort -k3,3n | tail -n 1)
  if [ -z "$box" ]; then
    echo "run: road: $1 shows no regular button to click for Logout" >&2
    return 1
  fi
  click_box "$box"
  sleep 5
  screenshot road-logout.png
  check_login road-logout.png || return 1
  logins=$(logins_since "$2")
  if [ "$logins" -ne 1 ]; then
    echo "run: road: after Logout the login peer logged $logins logins (message 56) in this walk, expected one" >&2
    return 1
  fi
  echo "run: road: Logout shows the login page, and the login peer logged no second login"
}

# The second walk signs in from the command line: the login page signs in by itself, once (the
# login peer logs one login within 15 s after the $1 logged before this walk).
road_command_line_sign_in() {
  local logins=0
  for _ in $(seq 150); do
    logins=$(logins_since "$1")
    [ "$logins" -gt 0 ] && break
    sleep 0.1
  done
  sleep 2
  logins=$(logins_since "$1")
  if [ "$logins" -ne 1 ]; then
    screenshot road-cmdline-login.png
    echo "run: road: started with -email, -password and -character, the program signed in $logins times (message 56), expected once" >&2
    return 1
  fi
  echo "run: road: started with -email, -password and -character, the program signed in once by itself"
}

# The road's second walk, a new run of the program from a new archive, started with the account,
# the password and the character on its command line: it signs in by itself, shows character
# select, keeps the password in no file, and Logout brings back the login page without a second
# login. Runs after the first walk's program has ended.
walk_command_line() {
  local before ok=0
  before=$(peer_messages "$run/peer" login 56)
  cp "$run/stage/Kv.dat" "$run/game/Kv.dat" || return 1
  if ! start_program -email "$road_account" -password "$road_password" -character "$road_character"; then
    echo "run: road: the second run showed no window" >&2
    kill "$program" 2>/dev/null
    return 1
  fi
  sleep 3
  road_command_line_sign_in "$before" && road_select road-cmdline-select.png &&
    road_logout road-cmdline-select.png "$before" || ok=1
  close_window
  wait "$program"
  road_password_gone || ok=1
  return $ok
}

# The creation walk: its own run of the program, from a new archive, for an account without
# characters, whose game server makes the character the wizard asks for.
road_create_name="Wren Ashdown"

# Saves road-create-$1.png after a moment for the page to show.
road_create_shot() {
  sleep "${2:-2}"
  screenshot "road-create-$1.png"
}

# Whether road-create-$1.png shows at least $3 pixels of each art file of $2 (a list), saying
# what it showed as $4.
road_create_expect() {
  local png="$run/road-create-$1.png" art ok=0
  for art in $2; do expect_art "$png" "$art" "$3" || ok=1; done
  [ $ok -eq 0 ] && echo "run: road: road-create-$1.png shows $4"
  return $ok
}

road_create_steps() {
  road_sign_in road-create-login.png "$run/create-peer" || return 1
  # No character: creation opens at once with the choice of a roleplay or a PvP character.
  road_create_shot choice 5
  road_create_expect choice "164471 164473" $((64 * 64)) "the roleplay and PvP cards" || return 1
  # Enter is Next: the creation map is asked for, whose game server says when it is ready.
  xdotool key Return
  await_message "$run/create-filepeer" game $((0x88)) 20 || return 1
  road_create_shot wizard 3
  road_create_expect wizard 164429 $((64 * 64)) "the wizard's chapter page" || return 1
  xdotool key Return
  road_create_shot profession 2
  road_create_expect profession 164455 $((64 * 64)) "the profession page" || return 1
  # Over the page: the state bar, the current step's label and a mark for each other step, and the
  # step's title.
  road_create_expect profession 144533 $((5 * 32 * 32)) "the state bar's marks of the other steps" || return 1
  expect_top_words road-create-profession.png "Profession Choose a Profession" "the state bar and the title" ||
    return 1
  # Enter steps on through the sex, appearance and body pages to the name page, where Create waits
  # for a name: the game server has granted the profession the wizard asked for (182).
  xdotool key Return
  road_create_shot sex 2
  road_create_expect sex "164467 164465" $((64 * 64)) "the sex page's two portraits on their backgrounds" || return 1
  local page
  for page in appearance body name; do
    xdotool key Return
    road_create_shot "$page" 2
  done
  road_create_expect name 134703 $((24 * 24)) "the name page with Create disabled" || return 1
  # The name field has the keys: a valid name enables Create, whose click sends the creation request.
  xdotool type --delay 80 "$road_create_name"
  road_create_shot named 2
  road_create_expect named 134702 $((24 * 24)) "Create enabled, the default button" || return 1
  click_art road-create-named.png 134702 || return 1
  await_message "$run/create-filepeer" game 137 10 || return 1
  road_create_requested_name || return 1
  # The made character (391) is selected for play at the login server, and the world is entered.
  await_message "$run/create-peer" login 10 15 || return 1
  echo "run: road: the login peer logged the play request (message 10) for the new character"
  road_create_loading
}

# Whether the creation request (137) carried the typed name, which its 20 UTF-16 units hold.
road_create_requested_name() {
  local name
  name=$(peer_field "$run/create-filepeer" game 137 0 | head -n 1)
  if [ "$name" != "$road_create_name" ]; then
    echo "run: road: the creation request (137) named \"$name\", expected \"$road_create_name\"" >&2
    return 1
  fi
  echo "run: road: the game peer logged the creation request (137) for \"$name\""
}

# The created character enters the world: the login peer logs a travel request and the loading
# screen shows.
road_create_loading() {
  await_travel "$run/create-peer" "the new character" && await_loading road-create-loading.png "$run/create-filepeer"
}

walk_creation() {
  kill "$peer_pid" "$file_pid" 2>/dev/null
  wait "$peer_pid" "$file_pid" 2>/dev/null
  cp "$run/stage/Kv.dat" "$run/game/Kv.dat" || return 1
  echo "run: road: the creation walk, for an account without characters"
  # An account of home territory 0, whose character names are English only (territory 1 offers
  # Korean names first), and which has accepted that territory's current agreement (17).
  start_login_peer "$run/create-peer" --no-character --home-territory 0 --accepted-eula 17
  start_file_peer "$run/create-filepeer" --game-script create-character --hold-map-load "$run/create-filepeer/release"
  # With -bmp the screenshot key writes BMP pictures (road_screenshot_bmp).
  if ! start_program -bmp; then
    echo "run: road: the creation walk's window did not appear" >&2
    close_window
    return 1
  fi
  sleep 3
  local ok=0
  road_screenshot_bmp || ok=1
  road_create_steps || ok=1
  close_window
  return $ok
}

# The world, once the map is taken: the game peer gives the player its agent at the map load's
# point, its record and control of it (tools/peers/worldstay.py). The agent world takes the agent
# only where the map's ground is walkable, which the road's map (tools/mapwriter) builds and the
# flat default map a failed load falls back to lacks; so the Game frame makes the view (state 8),
# which replaces the loading screen, only when the program stands on the road's map and took the
# agent.
#
# With road_world_view=1 the walk checks the picture of the world (sky, both tiles, the pillars in
# their art's colour, the chat and its tabs), the chat and a step forward; with 0 only the loading
# screen's end and the peer's stay.
road_world_view=1
# The line the player types into the chat.
road_chat_line="Hello from the road"

# The colours the road's map shows (tools/mapwriter writes them beside the map): colour $1 ("sky",
# "tile" or "prop"), one a line.
world_colors() {
  awk -v name="$1" '$1 == name { print $2 }' "$run/stage/world/colors"
}

# Whether the file peer's game connection logged protocol errors or closed while the player stays
# in the world.
road_world_stay() {
  "$python" - "$run/filepeer/events" <<'PYTHON'
import json
import sys

games, errors, closed = set(), [], set()
for line in open(sys.argv[1]):
    event = json.loads(line)
    if event.get("game"):
        games.add(event["conn"])
    if event.get("conn") in games:
        if "error" in event:
            errors.append(event["error"])
        if event.get("closed"):
            closed.add(event["conn"])
if errors:
    print("run: road: the game peer saw protocol errors in the world: %s" % "; ".join(errors), file=sys.stderr)
    sys.exit(1)
if games and games <= closed:
    print("run: road: the game connection closed in the world, expected the stay to go on", file=sys.stderr)
    sys.exit(1)
PYTHON
}

# The loading screen ends within 20 s of the accepted map load: the Game frame made the view for
# the player's controlled character (state 8). Saves road-world.png once the screen has faded out.
road_world_entered() {
  for _ in $(seq 40); do
    screenshot road-world.png >/dev/null
    expect_art "$run/road-world.png" 134761 64 2>/dev/null || break
    sleep 0.5
  done
  if expect_art "$run/road-world.png" 134761 64 2>/dev/null; then
    echo "run: road: road-world.png still shows the loading art (134761), expected the view of the world: the agent world refused the player's agent (5), or no map stood under it" >&2
    return 1
  fi
  # The loading screen fades out over 1.5 s once its art is gone: the world's picture is the one after.
  sleep 3
  screenshot road-world.png >/dev/null
  echo "run: road: road-world.png shows no loading art: the player's agent stands on the road's map, the view is made"
}

# The part of picture $1 where the world shows, as an ImageMagick geometry: the window less its
# top and bottom eighth, which the heads-up panels take.
world_area() {
  local w h
  read -r w h <<<"$(convert "$run/$1" -format '%w %h' info:)"
  echo "${w}x$((h * 3 / 4))+0+$((h / 8))"
}

# Whether picture $1 shows at least $3 pixels of colour $2 (RRGGBB) within $4 in part $5. The
# world is lit and hazed: its colours are near the map's, not the same.
expect_world_color() {
  local got
  got=$(convert "$run/$1" -crop "$5" +repage -alpha off -fuzz "$4" -fill black +opaque "#$2" -fill white -opaque "#$2" \
    -format '%[fx:round(mean*w*h)]' info: 2>/dev/null)
  if [ "${got:-0}" -lt "$3" ]; then
    echo "run: road: $1 shows ${got:-no} pixels near colour $2 in $5, expected $3 or more" >&2
    return 1
  fi
}

# The picture of the world (road-world.png): many colours where the world shows (a flat clear has
# one), the sky's colour along the top of it, the tiles' colours below the horizon, a pillar's
# colour, and the chat's state button.
road_world_picture() {
  local png=road-world.png area colors w h ok=0 color found=0
  area=$(world_area "$png")
  colors=$(convert "$run/$png" -crop "$area" +repage -format '%k' info:)
  if [ "${colors:-0}" -lt 64 ]; then
    echo "run: road: $png shows $colors colours where the world shows, expected 64 or more" >&2
    ok=1
  fi
  read -r w h <<<"$(convert "$run/$png" -format '%w %h' info:)"
  expect_world_color "$png" "$(world_colors sky)" $((w * h / 100)) 8% "${w}x$((h / 10))+0+$((h / 8))" || ok=1
  for color in $(world_colors tile); do
    expect_world_color "$png" "$color" 64 25% "${w}x$((h * 3 / 8))+0+$((h / 2))" 2>/dev/null && found=$((found + 1))
  done
  if [ $found -ne 2 ]; then
    echo "run: road: $png shows $found of the two tile colours below the horizon, expected both" >&2
    ok=1
  fi
  expect_world_color "$png" "$(world_colors prop)" 64 25% "$area" || ok=1
  expect_art "$run/$png" 143014 64 || ok=1
  [ $ok -eq 0 ] && echo "run: road: $png shows the world: sky on top, both tiles below the horizon, a pillar, the chat's state button"
  return $ok
}

# What the game peer gives the player's agent on the heads-up display (tools/peers/worldstay.py):
# the archive files of its health and energy bars' fills, of the icons of its eight skills, of
# the icon of its buff (the buff's skill's), and the agent.
road_hud_bars=(205431 205429)
road_hud_skills=(327681 327682 327683 327684 327685 327686 327687 327688)
road_hud_buff=327689
road_hud_agent=5

# The heads-up display (road-world.png): the health and energy bars, the skill bar with the peer's
# skills and the buff's icon. With the key bound to call-outs (control key 148) held, a click on
# skill slot 0 and one on the health bar ("StatHealth") call them out in the outpost: the game
# peer logs the call-outs (33) of the skill bar (9) and of the health (5), each naming the agent.
road_world_hud() {
  local png=road-world.png ok=0 art key calls
  for art in "${road_hud_bars[@]}" "${road_hud_skills[@]}" "$road_hud_buff"; do
    expect_art "$run/$png" "$art" 64 || ok=1
  done
  [ $ok -eq 0 ] || return 1
  echo "run: road: $png shows the health and energy bars, the eight skills of the bar and the buff's icon"
  key=$(pressable_key 148 "call-outs") || return 1
  xdotool keydown "$key" && sleep 0.3
  click_art "$png" "${road_hud_skills[0]}" && click_art "$png" "${road_hud_bars[0]}" || ok=1
  xdotool keyup "$key"
  [ $ok -eq 0 ] || return 1
  for _ in $(seq 50); do
    [ "$(peer_messages "$run/filepeer" game 33)" -ge 2 ] && break
    sleep 0.1
  done
  calls=$(paste -d, <(peer_field "$run/filepeer" game 33 0) <(peer_field "$run/filepeer" game 33 1) | tr '\n' ' ')
  if [ "$calls" != "9,$road_hud_agent 5,$road_hud_agent " ]; then
    echo "run: road: the game peer logged the call-outs (kind,agent) \"$calls\", expected \"9,$road_hud_agent 5,$road_hud_agent\"" >&2
    return 1
  fi
  echo "run: road: holding $key (call-outs), clicks on skill slot 0 and on the health bar called out the skill bar (33 {9, $road_hud_agent}) and the health (33 {5, $road_hud_agent})"
  # The click on the health bar also made the agent the target: the target panel's clear button
  # (art 146355) clears it again, so the walk goes on without a target.
  sleep 0.5
  screenshot road-hud-target.png
  click_art road-hud-target.png 146355 || return 1
  sleep 0.5
  screenshot road-hud-cleared.png
  if expect_art "$run/road-hud-cleared.png" 146355 1 2>/dev/null; then
    echo "run: road: road-hud-cleared.png still shows the target panel's clear button (art 146355), expected no target" >&2
    return 1
  fi
  echo "run: road: the health bar's click made the agent the target, and the target panel's clear button cleared it"
}

# The district choice (road-world.png): the travel scripts put the player in district 4 of an
# outpost, so the heads-up display shows the district control's drop list, enabled or not
# (whether the district counts have come yet).
road_world_district() {
  if expect_art "$run/road-world.png" 134713 64 2>/dev/null || expect_art "$run/road-world.png" 300838 64; then
    echo "run: road: road-world.png shows the district control in the outpost of district 4 (map 300)"
    return 0
  fi
  echo "run: road: road-world.png shows no drop list (art 134713 or 300838), expected the district control of the outpost" >&2
  return 1
}

# The chat: a new player's window opens in the outpost in its edit state, with the first-chat prompt
# and the tabs (art 134756), where the state button closes it; a second click opens the full window
# (its tabs in road-chat.png). A line typed into the message line with Return reaches the game peer
# as a chat line (98); the state button then closes the window over the world.
road_world_chat() {
  expect_art "$run/road-world.png" 134756 64 || return 1
  click_art road-world.png 143014 || return 1
  sleep 1
  screenshot road-chat-closed.png
  if expect_art "$run/road-chat-closed.png" 134756 64 2>/dev/null; then
    echo "run: road: road-chat-closed.png still shows the chat's tabs (art 134756), expected the state button to close the edit line" >&2
    return 1
  fi
  click_art road-chat-closed.png 143014 || return 1
  sleep 1
  screenshot road-chat.png
  expect_art "$run/road-chat.png" 134756 64 || return 1
  # The player clicks into the message line (the edit field's art, 134716), types and sends.
  click_art road-chat.png 134716 || return 1
  xdotool type --delay 60 "$road_chat_line" && xdotool key Return
  await_message "$run/filepeer" game 98 10 || return 1
  local said
  said=$(peer_field "$run/filepeer" game 98 1 | tail -n 1)
  # The channel's code comes first.
  if [[ "$said" != *"$road_chat_line" ]]; then
    echo "run: road: the game peer logged the chat line \"$said\", expected one ending in \"$road_chat_line\"" >&2
    return 1
  fi
  echo "run: road: road-chat.png shows the chat's full window, and the game peer logged the typed line (98)"
  # The full window covers the world: the state button closes it again.
  click_art road-chat.png 143014
}

# The key bound_key gives for control key $1, or false saying that none the road can press is bound
# to it ($2 names what the key does).
pressable_key() {
  local key
  key=$(bound_key "$1")
  if [ -z "$key" ]; then
    echo "run: road: neither the default key map nor the road's account binds a key the road can press to $2 ($1)" >&2
    return 1
  fi
  echo "$key"
}

# The X key name of the keyboard key that the road's account binds to control key $1: the
# generated default key map's key, or one the login peer's account preferences bind; empty for a key
# other than a digit, a letter, a function key, a paging key or one of the number pad's digits.
bound_key() {
  "$python" - "$root/src/engine/const/constdata_key.cpp" "$1" "$root/tools/peers" <<'PYTHON'
import re
import sys

text = open(sys.argv[1]).read()
table = re.search(r"s_keyDefaultMap\[KEYS\] = \{(.*?)\};", text, re.S).group(1)
keys = [int(v) for v in re.findall(r"\d+", table)]
sys.path.insert(0, sys.argv[3])
import loginpeer
for key, action in loginpeer.ACCOUNT_KEYS.items():
    keys[key] = action
index = keys.index(int(sys.argv[2]))
# The input layer's key codes of digits (48 to 57) and capital letters (65 to 90) are their ASCII
# codes; F1 to F12 are 32 to 43; the paging keys' are those of src/base/os/win32/oskeys.h; the
# number pad's digits are 95 to 104, the keys as X names them with Num Lock off.
PAGING = {23: "End", 24: "Home", 26: "Next", 27: "Prior"}
NUMBER_PAD = ["KP_Insert", "KP_End", "KP_Down", "KP_Next", "KP_Left", "KP_Begin", "KP_Right", "KP_Home", "KP_Up",
              "KP_Prior"]
if 48 <= index <= 57 or 65 <= index <= 90:
    print(chr(index).lower())
elif 32 <= index <= 43:
    print("F%d" % (index - 31))
elif 95 <= index <= 104:
    print(NUMBER_PAD[index - 95])
else:
    print(PAGING.get(index, ""))
PYTHON
}

# A step forward: the key bound to moving forward (control key 173), held for a second, sends a
# direction move (59); the world moves (road-walk.png differs from road-world.png where the world
# shows).
road_world_walk() {
  local key area difference
  key=$(pressable_key 173 "moving forward") || return 1
  xdotool keydown "$key" && sleep 1 && xdotool keyup "$key"
  await_message "$run/filepeer" game 59 5 || return 1
  screenshot road-walk.png
  area=$(world_area road-world.png)
  # Files, not pipes: ImageMagick's policy refuses to read /dev/fd, and its error is no count.
  convert "$run/road-world.png" -crop "$area" +repage "$run/road-world-area.png"
  convert "$run/road-walk.png" -crop "$area" +repage "$run/road-walk-area.png"
  difference=$(compare -metric AE -fuzz 2% "$run/road-world-area.png" "$run/road-walk-area.png" null: 2>&1)
  if ! [[ "${difference%% *}" =~ ^[0-9]+$ ]]; then
    echo "run: road: ImageMagick could not compare road-walk.png with road-world.png: $difference" >&2
    return 1
  fi
  if [ "${difference%% *}" = 0 ]; then
    echo "run: road: road-walk.png shows the world as road-world.png did, expected it to move on a step forward" >&2
    return 1
  fi
  echo "run: road: holding $key (forward) sent a direction move (59), and the world moved"
}

road_world() {
  local ok=0
  road_world_entered || ok=1
  if [ "$road_world_view" = 1 ]; then
    road_world_picture || ok=1
    road_world_hud || ok=1
    road_world_district || ok=1
    road_world_chat || ok=1
    road_world_walk || ok=1
  fi
  road_world_stay || ok=1
  [ $ok -eq 0 ] && echo "run: road: the player stays in the world, the game peer recording what the program sends"
  return $ok
}


# The in-game view's hub, after the world's step and before the party's, while no other character
# stands in the world. road-world.png shows the weapon bar (its slots' background art), the start
# button (its face art) and the mission clock the game peer started at the arrival (its
# highlighted row's tooltip border art), each within its element's place in the GmView form. A
# click on weapon slot 2 asks for set 1 (48 {1}); the target keys cycle between two players'
# characters of the hub-targets scene; a trade request shows its prompt only from a character with
# a player; a game master's Ctrl+Shift+D flips flag preference 50 and back on its release.
road_hub_weapon_art=144758
road_hub_start_art=146420
road_hub_clock_art=143005

# The box ("width height left top") around the pieces of art $2 in picture $1 whose middle lies
# within the place of the GmView form's element $3, grown by 16 on each side (the elements measure
# themselves); false when none does.
road_hub_art_at() {
  local w h x y
  read -r w h x y <<<"$(form_box GmView "$3" "$1")"
  art_pieces "$1" "$2" | boxes_within "$((w + 32)) $((h + 32)) $((x - 16)) $((y - 16))" |
    awk 'NR == 1 || $3 < l { l = $3 } NR == 1 || $4 < t { t = $4 } NR == 1 || $3 + $1 > r { r = $3 + $1 }
      NR == 1 || $4 + $2 > b { b = $4 + $2 } END { if (NR) print r - l, b - t, l, t; else exit 1 }'
}

# road-world.png shows the weapon bar, the start button and the mission clock where the form puts
# them.
road_hub_panels() {
  local ok=0 art element
  for art in "$road_hub_weapon_art WeaponBar" "$road_hub_start_art StartMenuBar" "$road_hub_clock_art MissionStatus"; do
    read -r art element <<<"$art"
    if ! road_hub_art_at road-world.png "$art" "$element" >/dev/null; then
      echo "run: road: road-world.png shows no art $art at the place of $element, expected it there" >&2
      ok=1
    fi
  done
  [ $ok -eq 0 ] && echo "run: road: road-world.png shows the weapon bar, the start button and the mission clock"
  return $ok
}

# Weapon slot 2 (set 1) stands upper right in the bar's two by two slots, which overlap (the bar
# lays its rows out from its top): a click on it asks the game peer for weapon set 1 (48 {1}). A
# slot not of the active set shows smaller than its place, so the upper right quarter of the slots'
# art lies in slot 2 whichever is active.
road_hub_weapon_slot() {
  local w h x y sets
  read -r w h x y <<<"$(road_hub_art_at road-world.png "$road_hub_weapon_art" WeaponBar)"
  [ -n "$y" ] || return 1
  click_box "1 1 $((x + w * 3 / 4)) $((y + h / 4))"
  for _ in $(seq 100); do
    [ "$(peer_messages "$run/filepeer" game 48)" -gt 0 ] && break
    sleep 0.1
  done
  sets=$(peer_field "$run/filepeer" game 48 0 | tr '\n' ' ')
  if [ "$sets" != "1 " ]; then
    echo "run: road: after a click on weapon slot 2 the game peer logged the set switches (48) \"$sets\", expected \"1\"" >&2
    return 1
  fi
  echo "run: road: a click on weapon slot 2 asked the game peer for weapon set 1 (48 {1})"
}

# Where the target panel of picture $1 shows the target's name: on its status bar, the target's
# health (the health bar's fill art, 205431), which hides the world behind it; the panel's place
# in the form without a bar.
road_hub_target_box() {
  road_hub_art_at "$1" 205431 Target || form_box GmView Target "$1"
}

# How many pixels of the target panel's place differ between pictures $1 and $2 (ImageMagick, with
# fuzz enough for the panel's fade, not for a name's white letters on the bar).
road_hub_target_change() {
  local w h x y difference
  read -r w h x y <<<"$(road_hub_target_box "$1")"
  convert "$run/$1" -crop "${w}x$h+$x+$y" +repage "$run/road-hub-target-a.png" &&
    convert "$run/$2" -crop "${w}x$h+$x+$y" +repage "$run/road-hub-target-b.png" &&
    difference=$(compare -metric AE -fuzz 15% "$run/road-hub-target-a.png" "$run/road-hub-target-b.png" null: 2>&1)
  # Not a number when either picture could not be read: as different as can be.
  [[ "${difference%% *}" =~ ^[0-9]+$ ]] && echo "${difference%% *}" || echo $((w * h))
}

# Presses X key $1 and saves picture $2 until the target panel shows a target (its clear button,
# art 146355) other than the one of picture $3 (none: any target), for up to 10 s; false when it
# never did.
road_hub_target_step() {
  xdotool key "$1"
  for _ in $(seq 20); do
    sleep 0.5
    screenshot "$2" >/dev/null
    expect_art "$run/$2" 146355 64 2>/dev/null || continue
    if [ -z "${3:-}" ] || [ "$(road_hub_target_change "$2" "$3")" -gt 0 ]; then
      # The panel fades in anew with each target: the picture after the fade.
      sleep 1
      screenshot "$2" >/dev/null
      return 0
    fi
  done
  return 1
}

# The key of action 149 targets one of the two characters, a second press the other one, and with
# Shift the first again: the target panel (road-hub-target-1.png to -3.png) shows a name, another
# one, and the first again (the same pixels), as tesseract reads them.
road_hub_targets() {
  local key names read=() shot
  road_cue_scene hub-targets || return 1
  names=$(scene_field hub-targets names)
  key=$(pressable_key 149 "the next target") || return 1
  sleep 2
  if ! road_hub_target_step "$key" road-hub-target-1.png ||
    ! road_hub_target_step "$key" road-hub-target-2.png road-hub-target-1.png ||
    ! road_hub_target_step "shift+$key" road-hub-target-3.png road-hub-target-2.png; then
    echo "run: road: the target keys $key, $key and shift+$key did not each target a character other than the one before within 10 s (road-hub-target-*.png), expected them to cycle between the hub's two ($names)" >&2
    return 1
  fi
  if [ "$(road_hub_target_change road-hub-target-1.png road-hub-target-3.png)" -ne 0 ]; then
    echo "run: road: road-hub-target-3.png (shift+$key) shows another target than road-hub-target-1.png, expected the first of the two again" >&2
    return 1
  fi
  for shot in 1 2; do
    read+=("\"$(light_words "road-hub-target-$shot.png" "$(road_hub_target_box "road-hub-target-$shot.png")")\"")
  done
  echo "run: road: the target keys $key, $key and shift+$key targeted one character, the other one and the first again (the panel read ${read[*]}; the scene's are $names)"
  # The target panel's clear button leaves the walk without a target.
  click_art road-hub-target-3.png 146355
}

# Whether flag preference 50 (storage key 77) is set in the last account block the login peer was
# sent (33 and its pieces 32, the first piece holding the flags right after the block's version),
# as "set" or "clear", after the first $1 blocks; empty when no block came after them. Prints the
# count of blocks the peer has then.
road_hub_flag50() {
  "$python" - "$run/peer/events" "$1" <<'PYTHON'
import json
import sys

blocks, seen = [], set()
for line in open(sys.argv[1]):
    event = json.loads(line)
    if event.get("server") == "login" and event.get("msg") == 32 and event["values"][0] not in seen:
        seen.add(event["values"][0])
        blocks.append(bytes(event["values"][1]))
state = ""
if len(blocks) > int(sys.argv[2]):
    block = blocks[-1]
    assert block[2:3] == b"f", "the account block starts with no flags record"
    masks = block[5]
    key = 77
    state = "set" if block[6 + masks + key // 8] >> key % 8 & 1 else "clear"
print(len(blocks), state)
PYTHON
}

# A game master (the hub-game-master scene, whose flags have arrived once the program answered
# the scene's frame-time query) holds Ctrl+Shift+D: the account block the program sends the login
# peer flips flag preference 50; on the release a later block has it back. The scene hub-player
# makes the player no game master again.
road_hub_game_master() {
  local blocks state first='' second=''
  road_cue_scene hub-game-master || return 1
  await_after_scene hub-game-master 9 10 || return 1
  read -r blocks state <<<"$(road_hub_flag50 0)"
  xdotool keydown ctrl+shift+d
  # The account place is written 3 s after its first change.
  for _ in $(seq 100); do
    read -r _ first <<<"$(road_hub_flag50 "$blocks")"
    [ -n "$first" ] && break
    sleep 0.1
  done
  xdotool keyup d shift ctrl
  read -r blocks _ <<<"$(road_hub_flag50 0)"
  for _ in $(seq 100); do
    read -r _ second <<<"$(road_hub_flag50 "$blocks")"
    [ -n "$second" ] && break
    sleep 0.1
  done
  road_cue_scene hub-player
  if [ -z "$first" ] || [ -z "$second" ] || [ "$first" = "$second" ] || { [ -n "$state" ] && [ "$state" = "$first" ]; }; then
    echo "run: road: flag preference 50 in the account blocks the login peer logged: \"${state:-none}\" before Ctrl+Shift+D, \"${first:-none}\" while held, \"${second:-none}\" after the release; expected it flipped while held and back after" >&2
    return 1
  fi
  echo "run: road: a game master's Ctrl+Shift+D flipped flag preference 50 (${state:-default} to $first) in the account block the login peer logged, and its release put it back ($second)"
}

# Where the form (GmView-Trade-Prompt) places the trade window's prompt in picture $1, as a box
# "width height left top" a little larger than the form's: the prompt measures its own height.
road_hub_trade_place() {
  local w h x y
  read -r w h x y <<<"$(form_box GmView-Trade-Prompt DlgTrade "$1")"
  echo "$((w + 40)) 260 $((x - 20)) $((y - 20))"
}

# Whether picture $1 shows a dialog's close button (art 134733) where the prompt stands.
road_hub_trade_window() {
  art_pieces "$1" 134733 | boxes_within "$(road_hub_trade_place "$1")" | grep -q .
}

# The buttons of the trade window's prompt in picture $1, left to right (Decline, then View): the
# regular buttons at rest (art 134705) under the dialog's close button where the form places the
# prompt, one line "width height left top" each; false without two of them.
road_hub_trade_prompt() {
  local buttons
  road_hub_trade_window "$1" || return 1
  buttons=$(art_pieces "$1" 134705 | boxes_within "$(road_hub_trade_place "$1")" | sort -k3,3n)
  [ "$(grep -c . <<<"$buttons")" -ge 2 ] && echo "$buttons"
}

# Saves picture $2 until the trade window's prompt shows ($1 "shown") or the window is gone from
# its place ($1 "gone"), for up to 10 s; false when it never did.
road_hub_trade_await() {
  for _ in $(seq 20); do
    screenshot "$2" >/dev/null
    if [ "$1" = shown ]; then
      road_hub_trade_prompt "$2" >/dev/null && return 0
    else
      road_hub_trade_window "$2" || return 0
    fi
    sleep 0.5
  done
  return 1
}

# Cues the game peer's scene $1, in which a player's character asks for a trade, and saves picture
# $2 until the prompt shows where its form places it.
road_hub_trade_asked() {
  road_cue_scene "$1" || return 1
  road_hub_trade_await shown "$2" && return 0
  echo "run: road: $2 shows no trade prompt (a dialog's close button, art 134733, over two regular buttons, art 134705) where the form GmView-Trade-Prompt places it within 10 s of a player's character's trade request" >&2
  return 1
}

# A character without a player asks for a trade: no prompt shows (road-hub-trade-stranger.png);
# then one of the two players' characters does: the prompt shows where its form places it
# (road-hub-trade.png), and the partner's cancel closes the window (road-hub-trade-cancelled.png).
road_hub_trade() {
  road_cue_scene hub-trade-stranger || return 1
  sleep 2
  screenshot road-hub-trade-stranger.png >/dev/null
  if road_hub_trade_prompt road-hub-trade-stranger.png >/dev/null; then
    echo "run: road: road-hub-trade-stranger.png shows a trade prompt for a character without a player, expected none" >&2
    return 1
  fi
  road_hub_trade_asked hub-trade-player road-hub-trade.png || return 1
  echo "run: road: a trade request showed no prompt from a character without a player, and the prompt from a player's where its form places it"
  road_cue_scene hub-trade-cancel || return 1
  if ! road_hub_trade_await gone road-hub-trade-cancelled.png; then
    echo "run: road: road-hub-trade-cancelled.png still shows the trade window (a dialog's close button, art 134733, where the prompt stands) 10 s after the partner cancelled the trade" >&2
    return 1
  fi
  echo "run: road: the partner's cancel closed the trade window"
}

# The hub's cues go once it is done: a stay after a journey plays every cued scene again.
road_hub() {
  local ok=0
  road_hub_panels || ok=1
  road_hub_weapon_slot || ok=1
  road_hub_targets || ok=1
  road_hub_game_master || ok=1
  road_hub_trade || ok=1
  rm -f "$run/filepeer/cues/hub-"*
  return $ok
}

# Cues scene $1 of the game peer's stay in the world (tools/peers/worldscenes.py), with the keyword
# arguments $2 (a JSON object) when given, written whole before the peer may see the cue, and waits
# up to 10 s until the peer has played it.
road_cue_scene() {
  mkdir -p "$run/filepeer/cues"
  printf '%s\n' "${2:-}" >"$run/filepeer/cues/.$1" && mv "$run/filepeer/cues/.$1" "$run/filepeer/cues/$1"
  for _ in $(seq 100); do
    [ -n "$(scene_field "$1" conn)" ] && return 0
    sleep 0.1
  done
  echo "run: road: the game peer did not play the $1 scene within 10 s" >&2
  return 1
}

# Waits up to $3 seconds until the game peer has logged message $2 after its record of scene $1.
await_after_scene() {
  for _ in $(seq $(($3 * 10))); do
    "$python" - "$run/filepeer/events" "$1" "$2" <<'PYTHON' && return 0
import json
import sys

events, scene, message = sys.argv[1], sys.argv[2], int(sys.argv[3])
played = False
for line in open(events):
    event = json.loads(line)
    played = played or event.get("scene") == scene
    if played and event.get("server") == "game" and event.get("msg") == message:
        sys.exit(0)
sys.exit(1)
PYTHON
    sleep 0.1
  done
  echo "run: road: the game peer logged no message $2 after the $1 scene within $3 s" >&2
  return 1
}

# Field $2 of the game peer's record of scene $1, as JSON; empty before the scene was played.
scene_field() {
  "$python" - "$run/filepeer/events" "$1" "$2" <<'PYTHON'
import json
import sys

events, scene, field = sys.argv[1:]
for line in open(events):
    event = json.loads(line)
    if event.get("scene") == scene:
        print(json.dumps(event[field]))
        break
PYTHON
}

# The party scene (tools/peers/worldscenes.py): the player leads a party of one in the outpost,
# where other parties have posted search entries. The party window shows the own party's invitation
# panel: the player clicks into its name field (the focused edit art shows), types a name and
# Return, and the game peer logs the invitation by name (159) with it.
road_party_name="Wren Ashdown"

road_party_invite() {
  screenshot road-party.png
  click_art road-party.png 134716 || return 1
  sleep 1
  screenshot road-party-name.png
  expect_art "$run/road-party-name.png" 134717 $((100 * 12)) || return 1
  xdotool type --delay 60 "$road_party_name"
  sleep 1
  screenshot road-party-typed.png
  xdotool key Return
  await_message "$run/filepeer" game 159 10 || return 1
  local name
  name=$(peer_field "$run/filepeer" game 159 0 | tail -n 1)
  if [ "$name" != "$road_party_name" ]; then
    echo "run: road: the game peer logged the invitation by name (159) of \"$name\", expected \"$road_party_name\"" >&2
    return 1
  fi
  echo "run: road: the party window's name field sent the invitation of \"$name\" (159)"
}

# The party window's party search button (the compact button art) opens the party search, which
# lists the other parties' entries and selects the first of them; a double click on that entry asks
# to join it: with an own entry the game peer logs the request (170) with the entry's id, without
# one the own entry's posting (168) with that entry as its target.
road_party_search() {
  local picture=road-party-search.png
  screenshot road-party-window.png
  click_art road-party-window.png 134709 || return 1
  sleep 3
  screenshot "$picture"
  local box w h x y window
  if ! box=$(art_box "$picture" 122681); then
    echo "run: road: $picture shows no selected search entry (art 122681), expected the party search with the first entry selected" >&2
    return 1
  fi
  read -r w h x y <<<"$box"
  window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | tail -n 1)
  xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) && sleep 0.3 && xdotool click --repeat 2 --delay 80 1
  local first asked
  first=$(scene_field party searchEntries | "$python" -c 'import json, sys; print(json.load(sys.stdin)[0])')
  for _ in $(seq 100); do
    asked=$(peer_field "$run/filepeer" game 170 0 | tail -n 1)
    [ -n "$asked" ] && break
    asked=$(peer_field "$run/filepeer" game 168 2 | tail -n 1)
    [ -n "$asked" ] && break
    sleep 0.1
  done
  if [ -z "$asked" ]; then
    echo "run: road: the game peer logged no join request (170) or posting (168) within 10 s of the double click" >&2
    return 1
  fi
  if [ "$asked" != "$first" ]; then
    echo "run: road: the double click asked to join search entry $asked, expected the selected entry $first" >&2
    return 1
  fi
  echo "run: road: $picture shows the party search, and a double click on the selected entry asked to join it ($first)"
}

# The key of party slot 0 (action 150) selects the player, whose selection the game peer hears as
# the game view's report of a player (66 {player}); nothing reaches it as the skill capture's
# choice (89).
road_party_select() {
  local key player reported
  key=$(pressable_key 150 "select party slot 0") || return 1
  player=$(scene_field party player)
  xdotool key "$key"
  await_message "$run/filepeer" game 66 10 || return 1
  reported=$(peer_field "$run/filepeer" game 66 0 | tail -n 1)
  if [ "$reported" != "$player" ]; then
    echo "run: road: after $key the game peer logged the selection report (66) of player $reported, expected the player $player" >&2
    return 1
  fi
  if [ "$(peer_messages "$run/filepeer" game 89)" -ne 0 ]; then
    echo "run: road: the game peer logged a skill capture choice (89), expected none: a selection goes as 64 or 66" >&2
    return 1
  fi
  echo "run: road: $key selected the player, which the game peer heard as its selection report (66 {$player}), and no skill capture choice (89)"
}

road_party() {
  local ok=0
  road_cue_scene party || return 1
  # The party window opens at the own party's news.
  sleep 3
  road_party_invite || ok=1
  # The party's steps after it need nothing of it: its failure does not hold them back.
  road_step_noted road_party_invitations
  road_party_search || ok=1
  road_party_select || ok=1
  return $ok
}

# The merchant scene (tools/peers/worldscenes.py): a named merchant speaks to the player and offers
# a good to buy, then to take what the player sells. One window opens where its form places it
# (road-merchant.png), titled with the merchant's name, with a tab per offer (the shown tab's art
# 134721, the other's 134722) read "Buy" and "Sell"; its list selects the good's row at once (the
# selected entry's highlight, art 122681), which shows the good's icon (art 183501, the
# interface picture of the good's model) and reads the good's name. A double click on the row buys
# one: the game peer logs one buy request (72, or 75 with 8-bit quantities) of kind 1 with the price
# and the good. The page's Exit button closes the window again.
road_merchant_row=122681
road_merchant_icon=183501
# The vendor window's form: the small window's until a guild service makes it big.
road_merchant_form=GmView-Vendor

# The buy request's fields the game peer logged, as "kind gold item", one line each (72 and 75).
merchant_buys() {
  "$python" - "$run/filepeer/events" <<'PYTHON'
import json
import sys

# Where each request keeps the items the player receives.
RECEIVED = {72: 4, 75: 5}
for line in open(sys.argv[1]):
    event = json.loads(line)
    if event.get("server") == "game" and event.get("msg") in RECEIVED:
        values = event["values"]
        print(values[0], values[1], " ".join(map(str, values[RECEIVED[event["msg"]]])))
PYTHON
}

# The words tesseract reads in box $2 ("width height left top") of picture $1 where only light
# pixels count (grey above $3 percent, 75 when not given), on one line in lower case: the window's
# title is drawn light across the sky and the window's edge, which the grey reading of box_words
# loses.
light_words() {
  local w h x y
  read -r w h x y <<<"$2"
  convert "$run/$1" -crop "${w}x$h+$x+$y" +repage -alpha off -colorspace gray -threshold "${3:-75}%" -negate \
    -resize 200% png:- 2>/dev/null |
    OMP_THREAD_LIMIT=1 tesseract stdin stdout --psm 11 2>/dev/null | tr -s '\n ' ' ' | tr '[:upper:]' '[:lower:]'
}

# The vendor window's place in picture $1, as its form places it.
merchant_window() {
  local box
  box=$(form_box "$road_merchant_form" Vendor "$1")
  [ -n "$box" ] || echo "run: road: tools/forms/forms.ini places no vendor window (control Vendor of [$road_merchant_form])" >&2
  echo "$box"
}

# The good's row in picture $1: the selected entry in the vendor window's place.
merchant_row() {
  art_pieces "$1" "$road_merchant_row" | boxes_within "$(merchant_window "$1")" | head -n 1
}

# The vendor window's page in picture $1: the largest piece of the tab pages' art in its place.
merchant_page() {
  art_pieces "$1" 134720 | boxes_within "$(merchant_window "$1")" | awk '{ print $1 * $2, $0 }' | sort -n |
    tail -n 1 | cut -d' ' -f2-
}

# The vendor window's page in picture $1 that covers the point "x y" $2: the largest piece of the tab
# pages' art whose box holds it. A page that grows from its corner stays the piece there, wherever
# the form puts the window.
merchant_page_at() {
  local x y
  read -r x y <<<"$2"
  art_pieces "$1" 134720 | awk -v x="$x" -v y="$y" '$3 <= x && x < $3 + $1 && $4 <= y && y < $4 + $2 { print $1 * $2, $0 }' |
    sort -n | tail -n 1 | cut -d' ' -f2-
}

# The vendor window's title in picture $1 reads the merchant's name.
merchant_title() {
  local w x y
  read -r w _ x y <<<"$(merchant_window "$1")"
  expect_read "$1" "$(scene_field merchant vendor | tr -d '"')" \
    "$(light_words "$1" "$w 100 $x $((y > 30 ? y - 30 : 0))")" "the vendor window's title"
}

# Picture $1 shows in the vendor window the tab of the page shown (art 134721) and tabs of pages not
# shown (art 134722; side by side they make one piece), whose captions read $2 along their row: a
# tab per offer.
merchant_tabs() {
  local window shown tabs w x h y
  window=$(merchant_window "$1")
  shown=$(art_pieces "$1" 134721 | boxes_within "$window")
  tabs=$(art_pieces "$1" 134722 | boxes_within "$window")
  if [ "$(grep -c . <<<"$shown")" -ne 1 ] || [ -z "$tabs" ]; then
    echo "run: road: $1 shows the tabs \"$shown\" (shown) and \"$tabs\" (not shown) in the vendor window, expected one shown and others: a tab per offer" >&2
    return 1
  fi
  read -r w _ x _ <<<"$window"
  read -r _ h _ y <<<"$shown"
  expect_read "$1" "$2" "$(box_words "$1" "$w $((h + 8)) $x $((y - 4))")" "the tabs"
}

# Waits up to 30 s until picture $1 shows the good's row in the vendor window's place.
await_merchant_window() {
  for _ in $(seq 30); do
    screenshot "$1" >/dev/null
    [ -n "$(merchant_row "$1")" ] && return 0
    sleep 1
  done
  echo "run: road: $1 shows no selected entry (art $road_merchant_row) in the vendor window's place within 30 s, expected the good's row" >&2
  return 1
}

road_merchant_window() {
  local picture=road-merchant.png ok=0
  await_merchant_window "$picture" || return 1
  merchant_title "$picture" || ok=1
  merchant_tabs "$picture" "Buy Sell" || ok=1
  road_merchant_icon "$picture" || ok=1
  road_merchant_name "$picture" || ok=1
  return $ok
}

# The good's row in picture $1 reads the good's name, as the game peer described the good: light
# letters with a shadow on the light highlight, read by their light pixels and in grey.
road_merchant_name() {
  local row
  row=$(merchant_row "$1")
  expect_read "$1" "$(scene_field merchant goodName | tr -d '"')" "$(light_words "$1" "$row") $(box_words "$1" "$row")" \
    "the good's name in its row"
}

# The good's row in picture $1 shows the good's own icon: the interface picture of its model (art
# $road_merchant_icon), not the icon of models without one.
road_merchant_icon() {
  local row icon
  row=$(merchant_row "$1")
  icon=$(art_pieces "$1" "$road_merchant_icon" | boxes_within "$row")
  if [ -z "$icon" ]; then
    echo "run: road: $1 shows no icon of the good (art $road_merchant_icon) in the good's row ($row), expected the interface picture of its model" >&2
    return 1
  fi
  echo "run: road: $1 shows the good's icon in its row ($icon)"
}

# A double click on the good's row buys one.
road_merchant_buy() {
  local picture=road-merchant.png w h x y window expected buys
  read -r w h x y <<<"$(merchant_row "$picture")"
  window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | tail -n 1)
  xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) && sleep 0.3 &&
    xdotool click --repeat 2 --delay 80 1
  for _ in $(seq 100); do
    [ -n "$(merchant_buys)" ] && break
    sleep 0.1
  done
  # A second request would come right behind the first.
  sleep 1
  buys=$(merchant_buys)
  expected="1 $(scene_field merchant price) $(scene_field merchant good)"
  if [ "$buys" != "$expected" ]; then
    screenshot road-merchant-bought.png
    echo "run: road: the game peer logged the buy requests (72, 75: kind gold item) \"$buys\" after the double click on the good's row, expected one: \"$expected\"" >&2
    return 1
  fi
  echo "run: road: a double click on the good's row bought one (kind gold item: $buys)"
}

# The page's Exit button, the leftmost regular button (art 134705) in the window, closes the window:
# the good's icon goes within 10 s (the party window, open behind, has a selected entry of its own
# where the big window stood).
road_merchant_close() {
  local picture=road-merchant-close.png button
  screenshot "$picture"
  button=$(art_pieces "$picture" 134705 | boxes_within "$(merchant_window "$picture")" | sort -k3,3n |
    head -n 1)
  if [ -z "$button" ]; then
    echo "run: road: $picture shows no regular button (art 134705) in the vendor window, expected its Exit button" >&2
    return 1
  fi
  click_box "$button"
  for _ in $(seq 10); do
    screenshot "$picture" >/dev/null
    [ -z "$(art_pieces "$picture" "$road_merchant_icon" | boxes_within "$(merchant_window "$picture")")" ] &&
      echo "run: road: the vendor window's Exit button closed it" && return 0
    sleep 1
  done
  echo "run: road: $picture still shows the vendor window 10 s after a click on its Exit button" >&2
  return 1
}

# The registrar scene: the merchant offers to register a guild as well (kind 8), which makes the
# window big for good (road-merchant-big.png): its page, the piece of the page's art where the small
# page's middle was, grows in width and height within 30 s, the window keeps the merchant's name as
# its title and shows a third tab, read "Guild".
road_merchant_big() {
  local picture=road-merchant-big.png small middle page w h x y ok=0
  read -r w h x y <<<"$(merchant_page road-merchant.png)"
  small="${w}x$h"
  middle="$((x + w / 2)) $((y + h / 2))"
  road_cue_scene registrar || return 1
  road_merchant_form=GmView-Vendor-Big
  for _ in $(seq 30); do
    screenshot "$picture" >/dev/null
    read -r w h _ _ <<<"$(merchant_page_at "$picture" "$middle")"
    [ "${w:-0}" -gt "${small%x*}" ] && [ "${h:-0}" -gt "${small#*x}" ] && break
    sleep 1
  done
  page="${w:-0}x${h:-0}"
  if [ "${w:-0}" -le "${small%x*}" ] || [ "${h:-0}" -le "${small#*x}" ]; then
    echo "run: road: $picture shows the vendor window's page at $page, expected it grown from $small within 30 s of the guild service's offer (kind 8)" >&2
    return 1
  fi
  echo "run: road: the guild service's offer (kind 8) made the vendor window big: its page grew from $small to $page"
  merchant_title "$picture" || ok=1
  merchant_tabs "$picture" "Buy Sell Guild" || ok=1
  return $ok
}

road_merchant() {
  local ok=0
  road_cue_scene merchant || return 1
  road_merchant_window || ok=1
  road_merchant_buy || ok=1
  road_merchant_big || ok=1
  road_merchant_close || ok=1
  return $ok
}

# The inventory scene (tools/peers/worldscenes.py): the player carries a bag of twelve slots in the
# first bag slot, an item in its first slot, and gold, which adds to what the merchant scene gave.
# The start menu's Inventory item opens the inventory window, whose first tab shows the bag's icon
# beside the other tabs' background art; a click on it opens the bag (open already when the profile remembers it), which shows the item's
# icon below the tabs and the item images' frames in its empty slots, and the equipment panel above
# the tabs shows the gold as platinum and gold. The item, a stack of one, dragged with Shift onto the
# next slot moves without a quantity asked; dropped on the trash it is destroyed only once the
# question's OK is clicked. The window's close button closes it again. The scene's items
# name pictures, not models: both show the icon of models without one (art 54560).
road_inventory_icon=54560
road_inventory_wait=10

# The start button opens the start menu; the player clicks its entry of item $1 (start_menu_row)
# in picture $2.
road_start_menu_click() {
  screenshot "$2-start.png"
  click_art "$2-start.png" 146420 || return 1
  sleep 1
  screenshot "$2-menu.png"
  local button row entry w h x y
  button=$(art_box "$2-menu.png" 146420)
  read -r w h x y <<<"$button"
  row=$(start_menu_row "$1") || return 1
  entry=$(art_pieces "$2-menu.png" 134705 | boxes_within "$((x + 40)) $y 0 0" | sort -k4,4nr | sed -n "${row}p")
  if [ -z "$entry" ]; then
    echo "run: road: $2-menu.png shows no entry $row from the bottom of the start menu above the start button, expected its $1 item there" >&2
    return 1
  fi
  click_box "$entry"
}

# Saves picture $1 until the pieces of the items' icon in it below row $2 number $3 or more (0:
# until there are none at all), for up to $road_inventory_wait seconds; prints the highest of them
# ("width height left top"). False when they never did.
road_inventory_await() {
  local _ pieces
  for _ in $(seq $((road_inventory_wait * 2))); do
    screenshot "$1" >/dev/null
    pieces=$(art_pieces "$1" $road_inventory_icon | awk -v top="$2" '$4 >= top' | sort -k4,4n)
    if [ "$3" -eq 0 ]; then
      [ -z "$pieces" ] && return 0
    elif [ "$(grep -c . <<<"$pieces")" -ge "$3" ]; then
      head -n 1 <<<"$pieces"
      return 0
    fi
    sleep 0.5
  done
  return 1
}

# The tab row's slots: the pieces of the slot background art (157728) as large as a tab whose top
# lies within 8 of row $1, one line "width height left top" each.
road_inventory_tabs() {
  art_pieces road-inventory-bag.png 157728 | awk -v top="$1" '$4 >= top - 8 && $4 <= top + 8 && $1 >= 28 && $2 >= 36'
}

# The gold field's art (tools/uiart/uiart.txt, the plain border).
road_inventory_gold_field=134698
# The item images' frame (tools/uiart/uiart.txt): all that an empty bag slot shows.
road_inventory_frame=108152
# The tabs' distance, and where the trash stands from the first tab, its middle (tools/forms/forms.ini,
# Inventory-Bags: 32 x 32, 179 right of the first tab and 4 below its top).
road_inventory_tab_step=35
road_inventory_trash_x=195
road_inventory_trash_y=20

# The bag's empty slots in picture $1: the pieces of the item images' frame below row $2, one line
# "width height left top" each, from the left. The frames of a column touch: a piece is a column's
# run of empty slots.
road_inventory_empty_slots() {
  art_pieces "$1" $road_inventory_frame | awk -v top="$2" '$4 >= top' | sort -k3,3n -k4,4n
}

# How many slots the column runs of standard input (lines "width height left top") hold, slots $1
# high.
road_inventory_count_slots() {
  awk -v high="$1" '{ n += int($2 / high + 0.5) } END { print n + 0 }'
}

# The values of every item request $1 the game peer logged, one request a line.
road_inventory_requests() {
  "$python" - "$run/filepeer/events" "$1" <<'PYTHON'
import json
import sys

for line in open(sys.argv[1]):
    event = json.loads(line)
    if event.get("server") == "game" and event.get("msg") == int(sys.argv[2]):
        print(" ".join(map(str, event["values"])))
PYTHON
}

# Drags from the middle of box $1 to the middle of box $2 ("width height left top") of the window
# with the key $3 held (none when empty): pressed, moved a little to start the drag, then released
# over the target.
road_inventory_drag() {
  local w h x y tw th tx ty window
  read -r w h x y <<<"$1"
  read -r tw th tx ty <<<"$2"
  window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | tail -n 1)
  xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) && sleep 0.3 &&
    xdotool ${3:+keydown "$3"} mousedown 1 && sleep 0.3 &&
    xdotool mousemove --window "$window" $((x + w / 2 + 8)) $((y + h / 2)) && sleep 0.3 &&
    xdotool mousemove --window "$window" $((tx + tw / 2)) $((ty + th / 2)) && sleep 0.5 &&
    xdotool mouseup 1 ${3:+keyup "$3"} && sleep 0.3
}

# Waits up to 10 s until the game peer has logged item request $1, then a second for any that
# follows; prints them all.
road_inventory_await_request() {
  for _ in $(seq 100); do
    [ -n "$(road_inventory_requests "$1")" ] && break
    sleep 0.1
  done
  sleep 1
  road_inventory_requests "$1"
}

# A split drop (Shift held) of the item, a stack of one, on the bag's next slot (box $2, right of
# the item's box $1) asks for no quantity: the game peer logs one whole move (112 {item, bag, slot})
# into that slot, and no split (115).
road_inventory_split_drop() {
  local moves splits expected
  road_inventory_drag "$1" "$2" shift
  moves=$(road_inventory_await_request 112)
  # Shift held opens nothing of its own: no window's close button (art 134733) stands at the
  # screen's foot, over the start button the steps after this one click.
  local stray ok=0
  screenshot road-inventory-split.png >/dev/null
  stray=$(art_pieces road-inventory-split.png 134733 | awk '$4 >= 960' | head -n 1)
  if [ -n "$stray" ]; then
    echo "run: road: road-inventory-split.png shows a window's close button at the screen's foot ($stray) after the drag with Shift held, expected no window there" >&2
    ok=1
  fi
  splits=$(road_inventory_requests 115)
  expected="$(scene_field inventory item) $(scene_field inventory bag) $(($(scene_field inventory itemSlot) + 1))"
  if [ "$moves" != "$expected" ] || [ -n "$splits" ]; then
    echo "run: road: after a split drop of the stack of one on the next slot the game peer logged the moves (112) \"$moves\" and the splits (115) \"$splits\", expected one move \"$expected\" and no split" >&2
    return 1
  fi
  echo "run: road: a split drop of a stack of one moved it without asking (112: $moves)"
  return $ok
}

# The item (box $1), a weapon, dropped on weapon slot 3 (set 2) beside the inventory window. The
# bar lays its two by two slots out from its lower left corner upward, so sets 0 and 1 stand on top
# and sets 2 and 3 below them; the player's inventory makes set 0 the active set, whose slot stands
# in front of the others at its full size and covers the upper right quarter of the slots' art, so
# the walk drops on the lower left quarter, set 2's. The game peer logs the weapon's assignment to
# set 2 (35 {agent, set, item}). (The set switch the hub asked for is still pending, as the peer
# answers none, so the bar neither switches to set 2 nor equips the weapon.)
road_inventory_weapon_drop() {
  local w h x y expected assigned
  read -r w h x y <<<"$(road_hub_art_at road-inventory-bag.png "$road_hub_weapon_art" WeaponBar)"
  if [ -z "$y" ]; then
    echo "run: road: road-inventory-bag.png shows no weapon bar (art $road_hub_weapon_art) beside the inventory window" >&2
    return 1
  fi
  road_inventory_drag "$1" "1 1 $((x + w / 4)) $((y + h * 3 / 4))"
  road_inventory_await_request 35 >/dev/null
  expected="2 $(scene_field inventory item);"
  assigned=$(paste -d ' ' <(peer_field "$run/filepeer" game 35 1) <(peer_field "$run/filepeer" game 35 2) | tr '\n' ';')
  if [ "$assigned" != "$expected" ]; then
    echo "run: road: after the item's drop on weapon slot 3 the game peer logged the weapon set assignments (35: set, item) \"$assigned\", expected \"$expected\"" >&2
    return 1
  fi
  echo "run: road: the item dropped on weapon slot 3 was assigned to weapon set 2 (35: $assigned)"
}

# The regular and default buttons' pieces (art 134705, 134702) in picture $1.
road_inventory_buttons() {
  { art_pieces "$1" 134705; art_pieces "$1" 134702; } | sort
}

# Dropping the item (box $1) on the trash, right of the tabs (the first of them at left $2, top $3),
# asks first: the game peer logs no destruction (103) while the question shows, and one of the item
# once its button of text 23 (OK, the second from the right: its buttons stand from the right
# Cancel, OK) is clicked.
# The trash right of the tabs whose first has its upper left corner at $1 $2 shows its picture
# (art 410121, 32 x 32) in road-inventory-bag.png.
road_inventory_trash_art() {
  local art
  art=$(art_pieces road-inventory-bag.png 410121 |
    boxes_within "48 48 $(($1 + road_inventory_trash_x - 24)) $(($2 + road_inventory_trash_y - 24))")
  if [ -z "$art" ]; then
    echo "run: road: road-inventory-bag.png shows no trash picture (art 410121) right of the tabs, expected it at the trash" >&2
    return 1
  fi
  echo "run: road: the trash shows its picture ($art)"
}

road_inventory_trash() {
  local picture=road-inventory-trash.png before added ok_button destroyed
  before=$(road_inventory_buttons road-inventory-bag.png)
  road_inventory_drag "$1" "32 32 $(($2 + road_inventory_trash_x - 16)) $(($3 + road_inventory_trash_y - 16))"
  for _ in $(seq $((road_inventory_wait * 2))); do
    screenshot "$picture" >/dev/null
    added=$(comm -13 <(echo "$before") <(road_inventory_buttons "$picture"))
    [ "$(grep -c . <<<"$added")" -ge 2 ] && break
    sleep 0.5
  done
  if [ "$(grep -c . <<<"$added")" -lt 2 ]; then
    echo "run: road: $picture shows no question with two buttons $road_inventory_wait s after the item's drop on the trash" >&2
    return 1
  fi
  local early ok=0
  early=$(road_inventory_requests 103)
  if [ -n "$early" ]; then
    echo "run: road: the game peer logged the destruction (103) \"$early\" while the trash's question showed, expected none before its OK" >&2
    ok=1
  fi
  # Answered either way: the question dims the screen for the steps after this one.
  ok_button=$(sort -k3,3nr <<<"$added" | sed -n 2p)
  click_box "$ok_button"
  destroyed=$(road_inventory_await_request 103)
  if [ -z "$early" ] && [ "$destroyed" != "$(scene_field inventory item)" ]; then
    echo "run: road: after the trash's OK the game peer logged the destructions (103) \"$destroyed\", expected one of item $(scene_field inventory item)" >&2
    ok=1
  fi
  [ $ok -eq 0 ] && echo "run: road: the trash asked, and only its OK made the game peer log the item's destruction (103: $destroyed)"
  return $ok
}

road_inventory() {
  road_cue_scene inventory || return 1
  road_start_menu_click Inventory road-inventory || return 1
  local gold tab item w h x y mx my
  # Gold arrives as an amount added (319): the gold an earlier scene gave the player counts too.
  gold=$(scene_field merchant gold)
  gold=$((${gold:-0} + $(scene_field inventory gold)))
  if ! tab=$(road_inventory_await road-inventory.png 0 1); then
    echo "run: road: road-inventory.png shows no bag tab with the bag's icon (art $road_inventory_icon) within $road_inventory_wait s of the start menu's Inventory item" >&2
    return 1
  fi
  click_box "$tab"
  read -r w h x y <<<"$tab"
  if ! item=$(road_inventory_await road-inventory-bag.png "$((y + h))" 1); then
    echo "run: road: road-inventory-bag.png shows no item icon (art $road_inventory_icon) below the bag tab within $road_inventory_wait s of its click" >&2
    return 1
  fi
  local ok=0 tabs right
  tabs=$(road_inventory_tabs "$y")
  # The bag's own tab shows its icon over its background.
  if [ "$(grep -c . <<<"$tabs")" -lt 4 ]; then
    echo "run: road: road-inventory-bag.png shows $(grep -c . <<<"$tabs") tab backgrounds (art 157728) beside the bag's tab, expected the other four tabs" >&2
    ok=1
  fi
  read -r w h mx my <<<"$item"
  mx=$((mx + w / 2))
  right=$(awk '$3 + $1 > r { r = $3 + $1 } END { print r + 0 }' <<<"$tabs")
  if [ "$mx" -lt "$x" ] || [ "$mx" -ge "$right" ]; then
    echo "run: road: road-inventory-bag.png shows the item's icon at x $mx below the tabs, outside the tab row's width ($x to $right)" >&2
    ok=1
  fi
  local slots empty shown next
  slots=$(scene_field inventory slots)
  empty=$(road_inventory_empty_slots road-inventory-bag.png "$((y + h))")
  # A slot is as high as the item's icon.
  read -r _ h _ _ <<<"$item"
  shown=$(road_inventory_count_slots "$h" <<<"$empty")
  if [ "$shown" -ne $((slots - 1)) ]; then
    echo "run: road: road-inventory-bag.png shows the frames (art $road_inventory_frame) of $shown empty slots below the tabs (\"$empty\"), expected the bag's $((slots - 1)) without the item" >&2
    ok=1
  fi
  # The gold stands in the equipment panel above the tabs (tools/forms/forms.ini: 43, 208, 85 x 20 in
  # the panel, which ends 5 above them), right of its armour slots: platinum (thousands), then gold.
  # It is read within its own field's art alone: the panel's art around it misleads tesseract.
  local field
  field=$(art_pieces road-inventory-bag.png "$road_inventory_gold_field" |
    awk -v x="$x" -v y="$y" '$3 >= x && $3 <= x + 80 && $4 >= y - 120 && $4 < y' | head -n 1)
  expect_read road-inventory-bag.png "$((gold / 1000)) $((gold % 1000))" \
    "$(box_words road-inventory-bag.png "$field")" "the equipment panel's gold" || ok=1
  # The next slot: the item's box moved to the next column of frames.
  read -r w h mx my <<<"$item"
  next=$(awk -v left="$mx" '$3 > left { print $3; exit }' <<<"$empty")
  if [ -z "$next" ]; then
    echo "run: road: road-inventory-bag.png shows no empty slot right of the item's" >&2
    ok=1
  else
    road_inventory_split_drop "$item" "$w $h $next $my" || ok=1
  fi
  # The last tab shows no icon over it: the first stands four tab steps left of it.
  read -r _ _ mx my <<<"$(sort -k3,3nr <<<"$tabs" | head -n 1)"
  road_inventory_trash_art "$((mx - 4 * road_inventory_tab_step))" "$my" || ok=1
  road_inventory_trash "$item" "$((mx - 4 * road_inventory_tab_step))" "$my" || ok=1
  road_inventory_weapon_drop "$item" || ok=1
  local close
  close=$(art_pieces road-inventory-bag.png 134733 | awk -v left="$((x - 20))" -v right="$((x + 300))" \
    '$3 >= left && $3 < right' | sort -k4,4n | head -n 1)
  if [ -z "$close" ]; then
    echo "run: road: road-inventory-bag.png shows no close button (art 134733) above the inventory's tabs" >&2
    return 1
  fi
  click_box "$close"
  if ! road_inventory_await road-inventory-closed.png 0 0; then
    echo "run: road: road-inventory-closed.png still shows the items' icons (art $road_inventory_icon) $road_inventory_wait s after the close button's click" >&2
    ok=1
  fi
  [ $ok -eq 0 ] && echo "run: road: the inventory window showed the tabs' backgrounds, the bag's item below them and the gold ($gold)"
  return $ok
}

# The guild scene (tools/peers/worldscenes.py): the player is an officer of a guild of level 40 and
# carries gold. The start menu's Guild item opens the guild window at its form's place, on its
# roster, where an officer finds the invite editor for new members first, above the one for guests.
# A name typed there with Return asks whether to pay for the invitation; Yes sends it, and the game
# peer logs the invitation (179) with the name, kind 2 (a member) and the window's first transaction
# id. Then, last as the journey leaves the map, the window's travel button, which a guild of level
# 40 shows, asks the login peer for the journey to the guild hall (37) with the guild's key.
road_guild_name="Tamsin Reed"
# The invitation's kind for a member, and the first transaction the guild window numbers.
road_guild_member_kind=2
road_guild_first_transaction=1

# Where the form file (tools/forms/forms.ini) places control $2 of form $1 in picture $3 of the
# window, the form's designed size standing for the window's: "width height left top". Edges the
# entry anchors (L, R, T, B) keep their distance to the window's; without either edge of an axis the
# control keeps its distance to the middle.
form_box() {
  local w h
  read -r w h <<<"$(convert "$run/$3" -format '%w %h' info:)"
  awk -F '[=,]' -v form="[$1]" -v key="$2" -v W="$w" -v H="$h" '
    /^\[/ { inside = $0 == form }
    inside && $1 == "DefSize" { dw = $2; dh = $3 }
    inside && $1 == key {
      x = $2; y = $3; cw = $4; ch = $5; a = toupper($6)
      left = index(a, "L"); right = index(a, "R"); top = index(a, "T"); bottom = index(a, "B")
      if (left && right) cw += W - dw
      if (top && bottom) ch += H - dh
      if (right && !left) x += W - dw
      else if (!left) x += int((W - dw) / 2)
      if (bottom && !top) y += H - dh
      else if (!top) y += int((H - dh) / 2)
      print cw, ch, x, y
    }' "$root/tools/forms/forms.ini"
}

# The lines "width height left top" read from standard input whose middle lies in box $1.
boxes_within() {
  local w h x y
  read -r w h x y <<<"$1"
  awk -v w="$w" -v h="$h" -v x="$x" -v y="$y" \
    '{ mx = $3 + $1 / 2; my = $4 + $2 / 2 } mx >= x && mx < x + w && my >= y && my < y + h'
}

# Which entry of the start menu, counted from the bottom from 1, is the item named $1 (as
# tools/strfile/startmenu.txt names it) for a player in an outpost who does not observe: the popup's
# order and the items' visibility as src/ui/game/gmstartmenu.cpp and gmstartmenubase.cpp give them.
# The entries' names are drawn in a font taller than their rows, which overlap so that tesseract
# reads none of them: the road finds the item by its place.
start_menu_row() {
  "$python" - "$root/src/ui/game" "$root/tools/strfile/startmenu.txt" "$1" <<'PYTHON'
import os
import re
import sys

folder, names, wanted = sys.argv[1:]
text = next(int(line.split("\t")[0]) for line in open(names) if line.rstrip("\n").split("\t")[1:] == [wanted])
menu = open(os.path.join(folder, "gmstartmenu.cpp")).read()
order = re.search(r"POPUP_ORDER\[\] = \{(.*?)\};", menu).group(1).replace(" ", "").split(",")
base = open(os.path.join(folder, "gmstartmenubase.cpp")).read()
table = re.search(r"ITEMS\[START_MENU_ITEMS\] = \{(.*?)\};", base, re.S).group(1)
items = [(int(name), int(flags, 0)) for name, flags in re.findall(r"\{(\d+), \d+, \d+, (0x[0-9A-Fa-f]+|\d+)\}", table)]
# Shown only to the privileged or game masters (0x1, 0x2), only in a game map (0x10), only while
# observing (0x100).
HIDDEN = 0x1 | 0x2 | 0x10 | 0x100
shown = [int(row) for row in order if row != "DIVIDER" and not items[int(row)][1] & HIDDEN]
print(1 + [items[row][0] for row in shown].index(text))
PYTHON
}

# The start button (its face art, 146420) opens the start menu above it, whose entries each show
# their item's icon over a regular button's art (134705) in a column: the player clicks the Guild
# item's entry (start_menu_row); the guild window, where its form places it, shows the guild's name
# in its header, in its top 80 rows (road-guild.png).
road_guild_open() {
  road_start_menu_click Guild road-guild || return 1
  local window w h x y
  sleep 2
  screenshot road-guild.png
  window=$(form_box GmView-Dialog Guild road-guild.png)
  read -r w h x y <<<"$window"
  expect_read road-guild.png "Road Wardens" "$(box_words road-guild.png "$w 80 $x $y")" "the guild window's header"
}

# The member invite editor: the first edit field (art 134716, at least 16 high: the title's rule
# beside the window's title shows in a colour near it) of the guild window; a click gives it
# the keys (the focused edit art shows), the typed name and Return ask whether to pay for the
# invitation (road-guild-confirm.png), whose default button (art 134702) reads Yes and sends it.
# The question stands in the middle of the screen, over the guild window; its backdrop darkens
# the windows the steps before left open, whose buttons can then take the default button's colour:
# the Yes clicked is the largest piece of that colour within the guild window.
road_guild_invite() {
  local window field yes
  window=$(form_box GmView-Dialog Guild road-guild.png)
  field=$(art_pieces road-guild.png 134716 | boxes_within "$window" | awk '$2 >= 16' | sort -k4,4n | head -n 1)
  if [ -z "$field" ]; then
    echo "run: road: road-guild.png shows no edit field (art 134716) in the guild window, expected the officer's invite editors" >&2
    return 1
  fi
  click_box "$field"
  sleep 1
  screenshot road-guild-name.png
  expect_art "$run/road-guild-name.png" 134717 $((100 * 12)) || return 1
  xdotool type --delay 60 "$road_guild_name" && xdotool key Return
  sleep 2
  screenshot road-guild-confirm.png
  expect_words road-guild-confirm.png Yes 134702 "the question's default button" || return 1
  if ! yes=$(art_pieces road-guild-confirm.png 134702 | boxes_within "$window" | largest_box); then
    echo "run: road: road-guild-confirm.png shows no default button (art 134702) in the guild window, expected the question's Yes" >&2
    return 1
  fi
  click_box "$yes"
  if ! await_message "$run/filepeer" game 179 10; then
    screenshot road-guild-unsent.png
    road_windows >&2
    return 1
  fi
  local id name kind
  id=$(peer_field "$run/filepeer" game 179 0 | tail -n 1)
  name=$(peer_field "$run/filepeer" game 179 1 | tail -n 1)
  kind=$(peer_field "$run/filepeer" game 179 2 | tail -n 1)
  if [ "$name" != "$road_guild_name" ] || [ "$kind" != "$road_guild_member_kind" ] ||
    [ "$id" != "$road_guild_first_transaction" ]; then
    echo "run: road: the game peer logged the invitation (179) of \"$name\", kind $kind, transaction $id; expected \"$road_guild_name\", kind $road_guild_member_kind (a member), transaction $road_guild_first_transaction" >&2
    return 1
  fi
  echo "run: road: the guild window's member editor sent the invitation of \"$name\" (179, kind $kind, transaction $id) after the question whether to pay"
}

# The X display's visible windows, one line each with its name and place: which window took a
# click that the program did not see.
road_windows() {
  local window
  for window in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    echo "run: road:   window $window \"$(xdotool getwindowname "$window" 2>/dev/null)\"" \
      "$(xdotool getwindowgeometry "$window" 2>/dev/null | tr -s '\n ' ' ')"
  done
}

# The travel button: the compact button (art 134709) highest in the guild window, at its upper
# right. The login peer must log a journey by key (37) with the guild's key within 15 s.
road_guild_travel() {
  local window button key asked=
  screenshot road-guild-hall.png
  window=$(form_box GmView-Dialog Guild road-guild-hall.png)
  button=$(art_pieces road-guild-hall.png 134709 | boxes_within "$window" | sort -k4,4n | head -n 1)
  if [ -z "$button" ]; then
    echo "run: road: road-guild-hall.png shows no compact button (art 134709) in the guild window, expected the travel button of a guild of level 40" >&2
    return 1
  fi
  click_box "$button"
  key=$(scene_field guild guildKey | tr -d '"')
  for _ in $(seq 150); do
    peer_field "$run/peer" login 37 5 | grep -qx "$key" && asked=1 && break
    sleep 0.1
  done
  if [ -z "$asked" ]; then
    echo "run: road: the login peer logged no journey by key (37) with the guild's key $key within 15 s of the travel button's click" >&2
    return 1
  fi
  echo "run: road: the guild window's travel button asked the login peer for the journey to the guild hall (37) with the guild's key"
}

road_guild() {
  local ok=0
  road_cue_scene guild || return 1
  road_guild_open || return 1
  road_guild_invite || ok=1
  road_guild_travel || ok=1
  return $ok
}

# The compass and the world map, after the guild's journey brought the player back onto the road's
# map (the game peer's second accepted map load, 0x8E): the compass face shows among the heads-up
# panels (road-map-world.png), and a click and a stroke on it reach the game peer as drawings
# (road_map_canvas). The map scene (tools/peers/worldscenes.py) lets the player travel to the
# outpost beside the one the player stands in; the key bound to the world map (control key 140)
# opens the map over the world, which hides the heads-up panels, and shows that outpost's location
# tag (road-map.png, changed from road-map-world.png); the inventory key then does nothing
# (road-map-inventory.png). A click on the tag's icon opens the travel dialog beside it
# (road-map-travel.png), whose Travel button makes the login peer log a travel request (41 or 37)
# for that map (its third field).
road_map_face=143015
# An outpost's tag icon zoomed in on the player, and the icons of the whole world (a world map that
# finds no place for the player opens on the whole world).
road_map_tag_arts="175147 79517"

# Waits up to 60 s until the game peer has logged $1 accepted map loads (0x8E).
await_map_loads() {
  for _ in $(seq 600); do
    [ "$(peer_messages "$run/filepeer" game $((0x8E)))" -ge "$1" ] && return 0
    sleep 0.1
  done
  echo "run: road: the game peer logged fewer than $1 accepted map loads (0x8E) within 60 s" >&2
  return 1
}

# The login peer's travel requests (37 and 41) for map $1, counted.
map_travels() {
  { peer_field "$run/peer" login 37 2; peer_field "$run/peer" login 41 2; } 2>/dev/null | grep -cx "$1"
}

# Whether pictures $1 and $2 of the window differ (with $4 "more") in a tenth of their pixels or
# more, or (with $4 "less") in fewer than a hundredth of them, compared by ImageMagick with a
# little fuzz; $3 says what made the second.
road_map_changes() {
  local difference w h
  read -r w h <<<"$(convert "$run/$1" -format '%w %h' info:)"
  difference=$(compare -metric AE -fuzz 2% "$run/$1" "$run/$2" null: 2>&1)
  # Large counts come in exponent form (1.2e+06).
  if ! difference=$(awk -v v="${difference%% *}" 'BEGIN { if (v !~ /^[0-9.]+(e\+?[0-9]+)?$/) exit 1; printf "%d", v }'); then
    echo "run: road: ImageMagick could not compare $2 with $1" >&2
    return 1
  fi
  if [ "$4" = more ] && [ "$difference" -lt $((w * h / 10)) ]; then
    echo "run: road: after $3 $2 differs from $1 in $difference pixels, expected a tenth of the window's or more" >&2
    return 1
  fi
  if [ "$4" = less ] && [ "$difference" -ge $((w * h / 100)) ]; then
    echo "run: road: after $3 $2 differs from $1 in $difference pixels, expected fewer than a hundredth of the window's" >&2
    return 1
  fi
  echo "run: road: after $3 $2 differs from $1 in $difference pixels"
}

# While the world map is open the other keys do nothing: the key bound to the inventory (control
# key 139) leaves the picture as it was (road-map-inventory.png against road-map.png).
road_map_inventory_key() {
  local key
  key=$(pressable_key 139 "the inventory") || return 1
  xdotool key "$key"
  sleep 2
  screenshot road-map-inventory.png
  road_map_changes road-map.png road-map-inventory.png "the inventory key ($key) over the world map" less
}

# The guild window's close button (art 134733) where the window draws it, at the upper right corner
# of the window's place by its form, in picture $1; false when it shows none. Other windows left
# open by earlier steps (the storage window) draw close buttons of the same art, which the guild
# window may cover in part: neither the box around all of them nor the largest is the guild's.
guild_close_button() {
  local w h x y
  read -r w h x y <<<"$(form_box GmView-Dialog Guild "$1")"
  art_pieces "$1" 134733 | boxes_within "40 40 $((x + w - 40)) $y" | largest_box
}

# The guild window, which the journey's next map restored open as the guild walk left it, closes
# by its close button: within 10 s its button no longer shows, and a second later it has not come
# back (road-map-world.png).
road_map_guild_close() {
  local button
  if ! button=$(guild_close_button road-map-world.png); then
    echo "run: road: road-map-world.png shows no guild window's close button (art 134733) at its upper right corner, expected the window the guild walk left open restored on the next map" >&2
    return 1
  fi
  click_box "$button"
  for _ in $(seq 10); do
    screenshot road-map-world.png >/dev/null
    if ! guild_close_button road-map-world.png >/dev/null; then
      sleep 1
      screenshot road-map-world.png >/dev/null
      if guild_close_button road-map-world.png >/dev/null; then
        echo "run: road: road-map-world.png shows the guild window again a second after its close button closed it" >&2
        return 1
      fi
      echo "run: road: the guild window's close button closed it"
      return 0
    fi
    sleep 1
  done
  echo "run: road: road-map-world.png still shows the guild window 10 s after a click on its close button" >&2
  return 1
}

road_map() {
  local key mission button ok=0
  await_map_loads 2 || return 1
  # The loading screen fades out over 1.5 s after the map is taken.
  sleep 5
  road_cue_scene map || return 1
  mission=$(scene_field map mission)
  sleep 1
  screenshot road-map-world.png
  road_map_guild_close || ok=1
  expect_art "$run/road-map-world.png" "$road_map_face" 64 || ok=1
  road_map_canvas road-map-world.png || ok=1
  key=$(pressable_key 140 "the world map") || return 1
  xdotool key "$key"
  sleep 2
  screenshot road-map.png
  if expect_art "$run/road-map.png" "$road_map_face" 64 2>/dev/null; then
    echo "run: road: road-map.png still shows the compass face (art $road_map_face), expected the world map over the heads-up panels" >&2
    ok=1
  fi
  local art tag_art=
  for art in $road_map_tag_arts; do
    expect_art "$run/road-map.png" "$art" 64 2>/dev/null && tag_art=$art && break
  done
  if [ -z "$tag_art" ]; then
    echo "run: road: road-map.png shows no location tag icon (art $road_map_tag_arts), expected the tag of map $mission" >&2
    return 1
  fi
  echo "run: road: the world map key ($key) opened the world map over the heads-up panels, with the location tag of map $mission"
  road_map_changes road-map-world.png road-map.png "the world map key ($key)" more || ok=1
  road_map_inventory_key || ok=1
  click_art road-map.png "$tag_art" || return 1
  sleep 1
  screenshot road-map-travel.png
  # The dialog's Travel button is its default button (art 134702), beside Cancel.
  if ! button=$(art_piece road-map-travel.png 134702); then
    echo "run: road: road-map-travel.png shows no default button (art 134702), expected the travel dialog's Travel button" >&2
    return 1
  fi
  click_box "$button"
  for _ in $(seq 150); do
    [ "$(map_travels "$mission")" -gt 0 ] && break
    sleep 0.1
  done
  if [ "$(map_travels "$mission")" -eq 0 ]; then
    screenshot road-map-traveled.png
    echo "run: road: the login peer logged no travel request (37 or 41) for map $mission within 15 s of the travel dialog's Travel (road-map-traveled.png)" >&2
    return 1
  fi
  echo "run: road: the travel dialog's Travel asked the login peer for the journey to map $mission"
  return $ok
}

# The compass's drawings (41) the game peer logged, one line each: the second it arrived and the
# cells, as JSON.
canvas_packets() {
  "$python" - "$run/filepeer/events" <<'PYTHON'
import json
import sys

for line in open(sys.argv[1]):
    event = json.loads(line)
    if event.get("server") == "game" and event.get("msg") == 41 and "t" in event:
        print(json.dumps([event["t"], event["values"][1]]))
PYTHON
}

# Whether the drawings logged after the first $1 (lines of canvas_packets) are one click's: one
# packet of one cell.
canvas_click_sent() {
  canvas_packets | tail -n +$(($1 + 1)) | "$python" -c '
import json, sys
packets = [json.loads(line) for line in sys.stdin]
sys.exit(0 if len(packets) == 1 and len(packets[0][1]) == 1 else 1)'
}

# Waits up to 10 s until the drawings logged after the first $1 have stopped coming for a second.
await_canvas_still() {
  local count last=-1 still=0
  for _ in $(seq 100); do
    count=$(canvas_packets | wc -l)
    if [ "$count" -gt "$1" ] && [ "$count" = "$last" ]; then
      still=$((still + 1))
      [ $still -ge 10 ] && return 0
    else
      still=0
    fi
    last=$count
    sleep 0.1
  done
  return 1
}

# The compass canvas, where the face shows in picture $1: a click inside the disc sends its cell
# (41 with one cell: the drawing of one point that players see as a ping), then a stroke drawn for
# 2 s around the disc's middle sends its cells every 250 ms. While the walk draws, the game peer
# probes the program's frames (the "frames" cue); scripts/road-compass judges what the peer logged
# against the walk's pointer positions and those frames.
road_map_canvas() {
  local box w h x y cx cy r window click_before stroke_before stroke found
  box=$(art_box "$1" "$road_map_face") || return 1
  read -r w h x y <<<"$box"
  # The face's quad is the disc's square: the disc reaches 0.4 of its side from its middle.
  cx=$((x + w / 2)) cy=$((y + h / 2)) r=$((w / 5))
  window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | tail -n 1)
  mkdir -p "$run/filepeer/cues" && touch "$run/filepeer/cues/frames"
  click_before=$(canvas_packets | wc -l)
  xdotool mousemove --window "$window" $((cx + r)) "$cy" && sleep 0.3 && xdotool mousedown 1 && sleep 0.1 &&
    xdotool mouseup 1
  for _ in $(seq 30); do
    canvas_click_sent "$click_before" && break
    sleep 0.1
  done
  if ! canvas_click_sent "$click_before"; then
    rm -f "$run/filepeer/cues/frames"
    echo "run: road: a click on the compass disc sent no drawing of one cell (41) within 3 s" >&2
    return 1
  fi
  # Past the click's last packet.
  sleep 1
  stroke_before=$(canvas_packets | wc -l)
  # Once around the middle in 40 steps of 50 ms, in one run of xdotool's commands.
  stroke=$("$python" -c "
import math
for i in range(41):
    a = i * math.pi / 20
    print(round($cx + $r * math.cos(a)), round($cy + $r * math.sin(a)))
")
  # shellcheck disable=SC2046
  xdotool mousemove --window "$window" $(head -n 1 <<<"$stroke") mousedown 1 $(tail -n +2 <<<"$stroke" |
    sed "s/^/sleep 0.05 mousemove --window $window /") mouseup 1
  await_canvas_still "$stroke_before"
  rm -f "$run/filepeer/cues/frames"
  "$python" -c '
import json, sys
w, h, x, y, cx, cy, r, click_before, stroke_before = map(int, sys.argv[1:10])
stroke = [list(map(int, line.split())) for line in sys.argv[10].splitlines()]
json.dump({"box": [w, h, x, y], "click": [cx + r, cy], "stroke": stroke, "before": [click_before, stroke_before]},
          sys.stdout)' "$w" "$h" "$x" "$y" "$cx" "$cy" "$r" "$click_before" "$stroke_before" "$stroke" \
    >"$run/road-canvas-walk.json"
  found=$("$root/scripts/road-compass" "$run/filepeer/events" "$run/road-canvas-walk.json") || {
    echo "run: road: the click and the stroke drawn on the compass for 2 s: $found" >&2
    return 1
  }
  echo "run: road: a click on the compass disc sent its cell as a drawing of one point (41), and a stroke drawn on it for 2 s its positions' cells as drawings (41): $found"
}

# A character's dialogs (tools/peers/worldscenes.py), once the player stands in the world after
# the road's last journey: a named character beside the player speaks and offers four answers,
# each row drawn over with the row art (134696, 134698 under the mouse), top to bottom in the order
# offered: two answers, a web page's answer and the close answer. Each dialog takes one answer,
# which the game peer logs as a character's dialog answer (57) with its value. The first dialog
# (road-npc.png) shows the rows' labels; its first two rows are clicked, which sends the first row's
# answer alone, and its close row closes it without another; the second dialog's close row closes it without an answer;
# the third dialog's web page row, whose page id the program does not know, answers at once.
road_npc_row_arts="134696 134698"

# The answer rows in picture $1, top to bottom, one line "width height left top" each: the pieces of
# the row art as wide as a row (250) and no taller than one. Other windows' panels, which a journey
# can bring back open with the scenes the stay plays again, show the same art in other sizes.
npc_rows() {
  local art
  for art in $road_npc_row_arts; do art_pieces "$1" "$art"; done | awk '$1 >= 240 && $1 <= 260 && $2 <= 64' |
    sort -k4,4n
}

# Waits up to $3 seconds until picture $1 shows $2 answer rows; says what it saw when it does not.
await_npc_rows() {
  for _ in $(seq "$3"); do
    screenshot "$1" >/dev/null
    [ "$(npc_rows "$1" | grep -c .)" -eq "$2" ] && return 0
    sleep 1
  done
  echo "run: road: $1 shows $(npc_rows "$1" | grep -c .) answer rows (art $road_npc_row_arts) after $3 s, expected $2" >&2
  return 1
}

# The answers (57) the game peer logged after the first $1 of them, their values on one line.
npc_answers_after() {
  peer_field "$run/filepeer" game 57 0 | tail -n +$(($1 + 1)) | tr '\n' ' ' | sed 's/ $//'
}

# Clicks answer row $2 (from 1, top down) of picture $1.
click_npc_row() {
  click_box "$(npc_rows "$1" | sed -n "$2p")"
}

# Whether the answers logged after the first $1 are exactly "$2" (values, space-separated), once
# $3 seconds have passed without another; $4 says what the player did.
expect_npc_answers() {
  local answers
  if [ -n "$2" ]; then
    for _ in $(seq 100); do
      [ -n "$(npc_answers_after "$1")" ] && break
      sleep 0.1
    done
  fi
  # A second answer would come right behind the first.
  sleep "$3"
  answers=$(npc_answers_after "$1")
  if [ "$answers" != "$2" ]; then
    echo "run: road: the game peer logged the dialog answers (57) \"$answers\" after $4, expected \"$2\"" >&2
    return 1
  fi
  echo "run: road: $4 sent the dialog answers (57) \"$answers\""
}

# The values of the answers dialog scene $1 offers, in order, on one line.
npc_offered() {
  scene_field "$1" answers | "$python" -c 'import json, sys; print(*json.load(sys.stdin))'
}

# Cues dialog scene $1 and waits until picture $2 shows a row for each answer it offers.
road_npc_open() {
  road_cue_scene "$1" || return 1
  await_npc_rows "$2" "$(npc_offered "$1" | wc -w)" 30
}

# The labels of the answer rows in picture $1, each row read as one line of text, on one line in
# lower case. The close row's label is small and bold, its strokes a pixel or two: grown three
# times while still grey, then cut at 60 percent, it keeps its shapes, which the thresholded and
# then grown whole of the rows (light_words) blurs into other letters ("Goodbye" as "trated b=").
npc_row_labels() {
  local w h x y
  npc_rows "$1" | while read -r w h x y; do
    convert "$run/$1" -crop "${w}x$h+$x+$y" +repage -alpha off -colorspace gray -resize 300% -threshold 60% -negate \
      png:- 2>/dev/null | OMP_THREAD_LIMIT=1 tesseract stdin stdout --psm 7 2>/dev/null
  done | tr -s '\n ' ' ' | tr '[:upper:]' '[:lower:]'
}

road_npc_two_rows() {
  local before first
  before=$(npc_answers_after 0 | wc -w)
  road_npc_open npc road-npc.png || return 1
  expect_read road-npc.png "Tell Show Read Goodbye" "$(npc_row_labels road-npc.png)" "the answer rows' labels" || return 1
  first=$(npc_offered npc | cut -d ' ' -f 1)
  click_npc_row road-npc.png 1 && click_npc_row road-npc.png 2
  expect_npc_answers "$before" "$first" 2 "clicks on the first two rows" || return 1
  screenshot road-npc-answered.png
  click_npc_row road-npc-answered.png 4
  await_npc_rows road-npc-closed.png 0 10 || return 1
  expect_npc_answers "$before" "$first" 2 "the close row's click after them"
}

road_npc_close() {
  local before
  before=$(npc_answers_after 0 | wc -w)
  road_npc_open npc-close road-npc-close.png || return 1
  click_npc_row road-npc-close.png 4
  await_npc_rows road-npc-close-closed.png 0 10 || return 1
  expect_npc_answers "$before" "" 2 "the close row's click in a new dialog"
}

road_npc_link() {
  local before link
  before=$(npc_answers_after 0 | wc -w)
  road_npc_open npc-link road-npc-link.png || return 1
  link=$(npc_offered npc-link | cut -d ' ' -f 3)
  click_npc_row road-npc-link.png 3
  expect_npc_answers "$before" "$link" 1 "the web page row's click" || return 1
  # No question whether to open the page stands in the way: the dialog still takes clicks.
  screenshot road-npc-linked.png
  click_npc_row road-npc-linked.png 4
  await_npc_rows road-npc-link-closed.png 0 10
}

road_npc() {
  local ok=0 travels
  # Each travel request of the login peer brings the player onto the map once more: the dialogs
  # open in the world the last journey leads to, once its loading screen has faded.
  travels=$(($(peer_messages "$run/peer" login 37) + $(peer_messages "$run/peer" login 41)))
  await_map_loads "$travels" || return 1
  sleep 5
  road_npc_two_rows || ok=1
  road_npc_close || ok=1
  road_npc_link || ok=1
  return $ok
}

# The screenshots' folder in the data folder.
road_screens() {
  echo "$data/Screens"
}

# Presses the key bound to the screenshot (control key 174), with the X modifiers $1 ("shift+" or
# none), the pointer outside the window, and waits up to 10 s until file $2 of the screenshots'
# folder is written whole; then saves the window's picture as $3.
road_shoot() {
  local key size last=-1
  key=$(bound_key 174)
  xdotool mousemove 1279 1023 && sleep 0.3 && xdotool key "$1$key"
  for _ in $(seq 100); do
    size=$(stat -c %s "$(road_screens)/$2" 2>/dev/null || echo -1)
    [ "$size" -gt 0 ] && [ "$size" = "$last" ] && break
    last=$size
    sleep 0.2
  done
  if [ "$size" -le 0 ]; then
    echo "run: road: the screenshot key wrote no $2 within 10 s" >&2
    return 1
  fi
  screenshot "$3" >/dev/null
}

# The screenshot key on the login screen (road-shot.png the window as the key was pressed):
# Screens\kv001.jpg in the data folder, a JPEG jpeginfo accepts, of the window's size and within
# 30 dB PSNR of the window's picture; with Shift the login dialog's colour is gone (the interface is
# left out); the next number follows the highest (kv007 gives kv008) and, past 999, fills the
# first gap (kv999 gives kv002); a file named Screens in place of the folder takes no picture.
road_screenshots() {
  local screens ok=0 psnr size
  screens=$(road_screens)
  rm -rf "$screens"
  road_shoot "" kv001.jpg road-shot.png || return 1
  if ! jpeginfo -c "$screens/kv001.jpg" | grep -q "OK"; then
    echo "run: road: jpeginfo refuses kv001.jpg: $(jpeginfo -c "$screens/kv001.jpg" 2>&1)" >&2
    ok=1
  fi
  size=$(identify -format '%wx%h' "$screens/kv001.jpg")
  if [ "$size" != "$(identify -format '%wx%h' "$run/road-shot.png")" ]; then
    echo "run: road: kv001.jpg is $size, the window $(identify -format '%wx%h' "$run/road-shot.png")" >&2
    ok=1
  fi
  psnr=$(compare -metric PSNR "$screens/kv001.jpg" "$run/road-shot.png" null: 2>&1)
  if ! awk -v p="${psnr%% *}" 'BEGIN { exit !(p == "inf" || p + 0 >= 30) }'; then
    echo "run: road: kv001.jpg is $psnr dB PSNR from the window's picture, expected 30 or more" >&2
    ok=1
  fi
  [ $ok -eq 0 ] && echo "run: road: the screenshot key wrote Screens\\kv001.jpg, $size, $psnr dB PSNR from the window"

  road_shoot shift+ kv002.jpg road-shot-bare.png || return 1
  # The login dialog's art colour: in the first shot as the login screen shows it, hardly any in the
  # second (JPEG blurs the colour a little, so a few pixels may stay near it).
  local color with without
  color=$(art_color 134731)
  with=$(count_color "$screens/kv001.jpg" "$color")
  without=$(count_color "$screens/kv002.jpg" "$color")
  if [ "${with:-0}" -lt $((300 * 150 / 2)) ] || [ "${without:-0}" -gt $((with / 10)) ]; then
    echo "run: road: the login dialog's colour shows in ${with:-no} pixels of kv001.jpg and ${without:-no} of kv002.jpg (Shift), expected it gone" >&2
    ok=1
  else
    echo "run: road: with Shift kv002.jpg leaves the login dialog out ($with pixels of its colour, then $without)"
  fi

  cp "$screens/kv001.jpg" "$screens/kv007.jpg"
  road_shoot "" kv008.jpg road-shot-8.png || ok=1
  rm -f "$screens/kv002.jpg" "$screens/kv007.jpg" "$screens/kv008.jpg"
  cp "$screens/kv001.jpg" "$screens/kv999.jpg"
  road_shoot "" kv002.jpg road-shot-2.png || ok=1
  [ $ok -eq 0 ] && echo "run: road: kv001 and kv007 gave kv008, kv001 and kv999 gave kv002"

  rm -rf "$screens" && touch "$screens"
  xdotool key "$(bound_key 174)"
  sleep 3
  if [ ! -f "$screens" ]; then
    echo "run: road: with a file named Screens the screenshot key made the folder anew" >&2
    ok=1
  else
    echo "run: road: with a file named Screens in place of the folder the screenshot key wrote nothing"
  fi
  rm -f "$screens"
  return $ok
}

# Mask $1 of the rows in which the login screen changes by itself (the caret's blink, the light
# band's sweep), seen in pictures $2...: white across the window where a pixel of the row changed
# from one picture to another, widened so that a sweep a little beyond what the pictures caught
# stays covered.
animation_mask() {
  local mask=$1 size
  shift
  size=$(identify -format '%wx%h' "$1") || return 1
  convert "$@" -evaluate-sequence max "$run/mask-max.png" &&
    convert "$@" -evaluate-sequence min "$run/mask-min.png" &&
    convert "$run/mask-max.png" "$run/mask-min.png" -compose difference -composite -colorspace gray \
      -threshold 1% -scale "1x${size#*x}!" -threshold 0 -scale "$size!" -morphology Dilate Rectangle:1x33 \
      "$run/$mask"
}

# Picture $1 with the white pixels of mask $2 blacked out, as picture $3.
without_animation() {
  convert "$run/$1" \( "$run/$2" -negate \) -compose multiply -composite "$run/$3"
}

# With the pointer outside the window, pictures $1-1.png to $1-6.png over about three seconds
# (longer than the caret's blink) and the mask $1-mask.png of the rows they show moving by
# themselves.
still_shots() {
  local n shots=()
  xdotool mousemove 1279 1023 && sleep 0.5
  for n in 1 2 3 4 5 6; do
    screenshot "$1-$n.png" >/dev/null
    shots+=("$run/$1-$n.png")
    sleep 0.5
  done
  animation_mask "$1-mask.png" "${shots[@]}"
}

# The options dialog's tabs in picture $1: the first page shows, and of the other four tabs (art
# 134722, side by side, left to right) on the login screen those of pages 3 and 4 (key bindings,
# interface) are disabled: their captions grey (A0A0A0) where the others' are white. Each caption
# is a run of columns holding light pixels, runs closer than 7 columns being one caption. With $2
# "world" all four are enabled, as they are in the world; $3, when given, is the tabs' box.
road_options_tabs() {
  local box=${3:-} states w h x y
  [ -n "$box" ] || box=$(art_box "$1" 134722) ||
    { echo "run: road: $1 shows no tabs of pages not shown (art 134722)" >&2; return 1; }
  read -r w h x y <<<"$box"
  states=$(convert "$run/$1" -crop "${w}x${h}+${x}+${y}" +repage -alpha off -colorspace gray -depth 8 txt:- |
    awk -F'[,: ]+' 'NR > 1 { v = substr($0, index($0, "gray(") + 5) + 0; if (v > max[$1]) max[$1] = v; if ($1 > last) last = $1 }
      END {
        gap = 99; n = 0
        for (c = 0; c <= last; c++) {
          if (max[c] > 120) { if (gap > 6) { n++; top[n] = 0 } if (max[c] > top[n]) top[n] = max[c]; gap = 0 } else gap++
        }
        for (i = 1; i <= n; i++) printf "%s ", (top[i] >= 220 ? "enabled" : "disabled")
      }')
  if [ "${2:-}" = world ]; then
    if [ "$states" != "enabled enabled enabled enabled " ]; then
      echo "run: road: the captions of the options dialog's tabs of pages 1 to 4 in $1 read \"$states\", expected all four enabled in the world" >&2
      return 1
    fi
    echo "run: road: the options dialog in the world shows its four other pages' tabs enabled, apart"
    return 0
  fi
  if [ "$states" != "enabled enabled disabled disabled " ]; then
    echo "run: road: the captions of the options dialog's tabs of pages 1 to 4 in $1 read \"$states\", expected pages 3 and 4 disabled" >&2
    return 1
  fi
  echo "run: road: the options dialog on the login screen shows pages 3 and 4 (key bindings, interface) disabled"
}

road_options_key() {
  local key difference tabs=0
  key=$(bound_key 141)
  still_shots road-options-still || return 1
  cp "$run/road-options-still-6.png" "$run/road-options-before.png"
  xdotool key "$key" && sleep 2
  screenshot road-options.png >/dev/null
  difference=$(compare -metric AE "$run/road-options-before.png" "$run/road-options.png" null: 2>&1)
  if [ "${difference%% *}" = 0 ]; then
    echo "run: road: the options key ($key) changed nothing on the login screen, expected the options dialog" >&2
    return 1
  fi
  road_options_tabs road-options.png || tabs=1
  xdotool key "$key" && sleep 2
  screenshot road-options-closed.png >/dev/null
  without_animation road-options-before.png road-options-still-mask.png road-options-before-still.png
  without_animation road-options-closed.png road-options-still-mask.png road-options-closed-still.png
  difference=$(compare -metric AE "$run/road-options-before-still.png" "$run/road-options-closed-still.png" null: 2>&1)
  if [ "${difference%% *}" != 0 ]; then
    echo "run: road: after a second press of $key ${difference%% *} pixels differ from the login screen before" >&2
    return 1
  fi
  echo "run: road: the options key ($key) opened the options dialog on the login screen, a second press restored it"
  return $tabs
}

# On the login screen, before signing in: the screenshot and options keys, after a click into the
# window that gives it the keyboard.
road_login_keys() {
  local ok=0
  await_login road-login-keys.png 60 >/dev/null || return 1
  click_art road-login-keys.png 134737 || return 1
  road_screenshots || ok=1
  road_options_key || ok=1
  return $ok
}

# A program started with -bmp: on the login screen the screenshot key writes Screens\kv001.bmp, a
# 24-bit BMP equal to the window's picture (compare -metric AE 0).
road_screenshot_bmp() {
  local screens bits difference
  screens=$(road_screens)
  rm -rf "$screens"
  await_login road-bmp-login.png 60 >/dev/null || return 1
  click_art road-bmp-login.png 134737 || return 1
  # The login screen moves by itself between the program's picture and ours: those rows are left out.
  still_shots road-bmp-still || return 1
  road_shoot "" kv001.bmp road-shot-bmp.png || return 1
  bits=$(od -An -tu2 -j28 -N2 "$screens/kv001.bmp" | tr -d ' ')
  convert "$screens/kv001.bmp" "$run/road-bmp-file.png"
  without_animation road-bmp-file.png road-bmp-still-mask.png road-bmp-file-still.png
  without_animation road-shot-bmp.png road-bmp-still-mask.png road-shot-bmp-still.png
  difference=$(compare -metric AE "$run/road-bmp-file-still.png" "$run/road-shot-bmp-still.png" null: 2>&1)
  rm -rf "$screens"
  if [ "$bits" != 24 ] || [ "${difference%% *}" != 0 ]; then
    echo "run: road: with -bmp kv001.bmp has $bits bits a pixel and differs from the window in $difference pixels" >&2
    return 1
  fi
  echo "run: road: with -bmp the screenshot key wrote Screens\\kv001.bmp, 24 bits a pixel, as the window shows"
}
