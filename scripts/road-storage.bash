# The storage step of the road, sourced by scripts/road.bash. The storage scene
# (tools/peers/worldscenes.py) gives the player a storage of two bags, the first holding two items,
# gold kept there and gold to carry, and opens the storage window (road-storage.png): its fourteen
# tabs in one row (their icons, art 277149), the first two of the bags the storage has, the others of bags it
# lacks, disabled; above them the deposit and withdraw buttons.
# - One gold short of a full storage, deposit moves that one without asking: the game peer logs
#   the gold to carry and to keep afterwards (122 {carried - 1, stored + 1}).
# - A full storage (1,000,000 kept) turns deposit off, the most gold a character carries
#   (100,000) withdraw: each button shows disabled (road-storage-full.png,
#   road-storage-carried.png), and a click on it opens nothing and sends nothing.
# - The first item dropped on the first tab asks to move it into that tab's bag (112 {item, bag,
#   255: any slot}); dropped on the third tab, a disabled one, it moves nowhere.
# - The server takes the second item away while the player drags it: the drag ends, its image
#   leaves the pointer (road-storage-removed.png), and releasing the button on the first tab drops
#   nothing.
road_storage_tab_icon=277149
# The buttons: regular at rest, disabled; the edit fields at rest and focused (a gold split dialog's).
road_storage_button=134705
road_storage_button_off=134703
road_storage_edits="134716 134717"
road_storage_stored_cap=1000000
road_storage_carried_cap=100000

# The gold the player carries as the game peer gave it: every scene's record names the gold it
# gave to carry as "gold".
road_storage_carried() {
  "$python" - "$run/filepeer/events" <<'PYTHON'
import json
import sys

print(sum(json.loads(line).get("gold", 0) for line in open(sys.argv[1]) if '"scene"' in line))
PYTHON
}

# The storage window has fourteen tabs, which it lays out in rows of as many as fit its width
# (one row: it is as wide as they are), page after page from the top left.
road_storage_tab_count=14

# The storage tabs' icon columns in picture $1, a column a line ("width height left top"), from the
# left: each tab's icon stands at its left, running down into the tab below it, so that a column's
# icons make one piece.
road_storage_tab_columns() {
  art_pieces "$1" "$road_storage_tab_icon" | sort -k3,3n
}

# The middle of the tab of page $2 in picture $1, "x y": its column's icon, its row's height taken
# from the shortest column, which lacks the last row when the tabs do not fill it.
road_storage_tab() {
  road_storage_tab_columns "$1" | awk -v page="$2" -v count=$road_storage_tab_count '
    { left[NR - 1] = $3; width[NR - 1] = $1; height[NR - 1] = $2; if (top == "" || $4 < top) top = $4 }
    END {
      columns = NR
      if (!columns) exit 1
      rows = int((count + columns - 1) / columns)
      shortest = height[columns - 1]
      shortRows = count % columns ? rows - 1 : rows
      pitch = shortest / shortRows
      column = page % columns
      row = int(page / columns)
      printf "%d %d\n", left[column] + width[column] / 2, top + pitch * row + pitch / 2
    }'
}

# The storage window's two buttons in picture $1, above its tabs: "width height left top" of
# their art, regular or disabled, which makes one piece of the two.
road_storage_buttons_box() {
  local left top right
  read -r left top right <<<"$(road_storage_tab_columns "$1" |
    awk '{ if (l == "" || $3 < l) l = $3; if (t == "" || $4 < t) t = $4; if ($3 + $1 > r) r = $3 + $1 }
      END { print l + 0, t + 0, r + 0 }')"
  { art_pieces "$1" "$road_storage_button"; art_pieces "$1" "$road_storage_button_off"; } |
    awk -v top="$top" -v left="$((left - 60))" -v right="$((right + 60))" '
      $4 < top && $4 > top - 200 && $3 >= left && $3 + $1 <= right {
        if (x1 == "" || $3 < x1) x1 = $3; if (y1 == "" || $4 < y1) y1 = $4
        if ($3 + $1 > x2) x2 = $3 + $1; if ($4 + $2 > y2) y2 = $4 + $2
      }
      END { if (x1 != "") print x2 - x1, y2 - y1, x1, y1 }'
}

# The box of button $2 (1 deposit, 2 withdraw) in picture $1: the upper and the lower half of the
# two buttons' box.
road_storage_button_box() {
  local w h x y
  read -r w h x y <<<"$(road_storage_buttons_box "$1")"
  [ -n "$y" ] || return 1
  echo "$w $((h / 2)) $x $((y + (h / 2) * ($2 - 1)))"
}

# Whether button $2 of picture $1 shows disabled: its box is mostly of the disabled art.
road_storage_button_off() {
  local w h x y
  read -r w h x y <<<"$(road_storage_button_box "$1" "$2")"
  [ -n "$y" ] && [ "$(count_color "$run/$1" "$(art_color $road_storage_button_off)" "${w}x$h+$x+$y")" -gt $((w * h / 2)) ]
}

# Saves picture $1 until it shows the storage window's tabs and its two buttons, for up to 30 s.
road_storage_await() {
  local w h
  for _ in $(seq 30); do
    screenshot "$1" >/dev/null
    read -r w h _ _ <<<"$(road_storage_buttons_box "$1")"
    [ -n "$(road_storage_tab "$1" $((road_storage_tab_count - 1)))" ] && [ "${h:-0}" -ge 20 ] && return 0
    sleep 1
  done
  echo "run: road: $1 shows the storage tab icons (art $road_storage_tab_icon) \"$(road_storage_tab_columns "$1" | tr '\n' ';')\" and the buttons \"$(road_storage_buttons_box "$1")\" 30 s after the storage scene, expected its tabs and the deposit and withdraw buttons above them" >&2
  return 1
}

# The window is as wide as its tabs side by side: picture $1 shows a column of tab icons per tab.
road_storage_one_row() {
  local columns
  columns=$(road_storage_tab_columns "$1" | wc -l)
  if [ "$columns" -ne "$road_storage_tab_count" ]; then
    echo "run: road: $1 shows the storage's $road_storage_tab_count tabs in $columns columns, expected one row of them" >&2
    return 1
  fi
  echo "run: road: $1 shows the storage's $road_storage_tab_count tabs in one row"
}

# The items' icons (art $road_inventory_icon) in picture $1, a piece a line.
road_storage_icons() {
  art_pieces "$1" "$road_inventory_icon" | sort -k4,4n -k3,3n
}

# The window's body (art 134731), on which the dragged item is held.
road_storage_body=134731

# Whether picture $1 shows something other than the window's body at point $2 $3, in the 16 x 16
# square around it: the dragged item's image, drawn lighter or darker than its icon.
road_storage_image_at() {
  [ "$(count_color "$run/$1" "$(art_color $road_storage_body)" "16x16+$(($2 - 8))+$(($3 - 8))")" -lt 128 ]
}

# The item requests the game peer logged: moves (112), splits (115) and bag moves (101), one a
# line "message values".
road_storage_item_requests() {
  local message
  for message in 101 112 115; do
    road_inventory_requests $message | sed "s/^/$message /"
  done
}

# What the game peer logged of item requests besides those of list $1.
road_storage_new_requests() {
  comm -13 <(sort <<<"$1") <(road_storage_item_requests | sort) | tr '\n' ';'
}

# Whether the game peer logged no item request besides those of list $1 after what $2 tells of;
# false saying what it logged otherwise.
road_storage_nothing_asked() {
  local asked
  asked=$(road_storage_new_requests "$1")
  if [ -n "$asked" ]; then
    echo "run: road: $2 made the game peer log the item requests \"$asked\", expected none" >&2
    return 1
  fi
  echo "run: road: $2 asked nothing of the game peer"
}

# The storage's items in picture $1 ("width height left top" each): the first and the second,
# which stand side by side in one piece of their icons.
road_storage_item() {
  local w h x y
  read -r w h x y <<<"$(road_storage_icons "$1" | head -n 1)"
  echo "$((w / 2)) $h $((x + (w / 2) * ($2 - 1))) $y"
}

# The first item dropped on the first tab asks to move it into the first bag, anywhere in it (112
# {item, bag, 255}); on the third, a disabled one, it asks nothing.
road_storage_tab_drops() {
  local picture=road-storage.png item moves expected before ok=0
  item=$(road_storage_item "$picture" 1)
  # The steps before moved items too: only the requests after the drop count.
  before=$(road_storage_item_requests)
  road_inventory_drag "$item" "1 1 $(road_storage_tab "$picture" 0)"
  for _ in $(seq 100); do
    [ -n "$(road_storage_new_requests "$before")" ] && break
    sleep 0.1
  done
  sleep 1
  moves=$(road_storage_new_requests "$before")
  expected="112 $(scene_field storage item) $(scene_field storage bags | tr -d '[] ' | cut -d, -f1) 255;"
  if [ "$moves" != "$expected" ]; then
    echo "run: road: the item dropped on the storage's first tab made the game peer log the item requests \"$moves\", expected one move into the first storage bag, any slot: \"$expected\"" >&2
    return 1
  fi
  echo "run: road: the item dropped on the storage's first tab asked to move it into its bag ($moves)"
  before=$(road_storage_item_requests)
  road_inventory_drag "$item" "1 1 $(road_storage_tab "$picture" 2)"
  sleep 2
  road_storage_nothing_asked "$before" "the item dropped on the storage's third tab, a disabled one," || ok=1
  return $ok
}

# Waits up to 10 s until picture $1 shows the dragged item's image at point $2 $3 ($4 "shown") or
# the window's body there ($4 "gone").
road_storage_await_icon() {
  for _ in $(seq 10); do
    screenshot "$1" >/dev/null
    if road_storage_image_at "$1" "$2" "$3"; then
      [ "$4" = shown ] && return 0
    else
      [ "$4" = gone ] && return 0
    fi
    sleep 1
  done
  return 1
}

# Whether item $2's slot in picture $1 shows none of the item's icon (art $road_inventory_icon): the
# item is dragged away from it.
road_storage_slot_empty() {
  local w h x y shown
  read -r w h x y <<<"$(road_storage_item road-storage.png "$2")"
  shown=$(count_color "$run/$1" "$(art_color "$road_inventory_icon")" "${w}x$h+$x+$y")
  if [ "$shown" -gt $((w * h / 8)) ]; then
    echo "run: road: $1 shows $shown pixels of the dragged item's icon in its slot (${w}x$h+$x+$y), expected the slot empty while it is dragged" >&2
    return 1
  fi
  echo "run: road: the dragged item's slot shows empty while it is dragged ($1)"
}

# The second item is dragged beside the deposit button, onto the window's body, and held there:
# its image stands at the pointer until the game peer takes the item away, then leaves it within
# 10 s; the button released over the first tab then drops nothing.
road_storage_removal() {
  local w h x y px py window before ok=0
  read -r w h x y <<<"$(road_storage_button_box road-storage.png 1)"
  px=$((x + w + 16))
  py=$((y + h / 2))
  before=$(road_storage_item_requests)
  window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | tail -n 1)
  read -r w h x y <<<"$(road_storage_item road-storage.png 2)"
  xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) && sleep 0.3 &&
    xdotool mousedown 1 && sleep 0.3 &&
    xdotool mousemove --window "$window" $((x + w / 2 + 8)) $((y + h / 2)) && sleep 0.3 &&
    xdotool mousemove --window "$window" "$px" "$py"
  if ! road_storage_await_icon road-storage-held.png "$px" "$py" shown; then
    echo "run: road: road-storage-held.png shows no item image at the pointer ($px, $py) while the second item is dragged" >&2
    xdotool mouseup 1
    return 1
  fi
  road_storage_slot_empty road-storage-held.png 2 || ok=1
  road_cue_scene storage-removal '' || ok=1
  if ! road_storage_await_icon road-storage-removed.png "$px" "$py" gone; then
    echo "run: road: road-storage-removed.png still shows the item's image at the pointer ($px, $py) 10 s after the server took the dragged item away, expected the drag ended" >&2
    ok=1
  else
    echo "run: road: the server's removal of the dragged item ended the drag: its image left the pointer (road-storage-removed.png)"
  fi
  read -r x y <<<"$(road_storage_tab road-storage.png 0)"
  xdotool mousemove --window "$window" "$x" "$y" && sleep 0.5 && xdotool mouseup 1
  sleep 2
  road_storage_nothing_asked "$before" "the button released on the first tab after the dragged item's removal" || ok=1
  return $ok
}

# The gold moves (122) the game peer logged, one a line "carried stored".
road_storage_gold_moves() {
  road_inventory_requests 122
}

# A click on the storage window's body beside its buttons: after a drag elsewhere the window takes
# its first click to come to the front (seen on the road), not for the button under it.
road_storage_front() {
  local w h x y
  read -r w h x y <<<"$(road_storage_button_box road-storage.png 1)"
  click_box "1 1 $((x + w + 16)) $((y + h / 2))"
  sleep 1
}

# One gold short of a full storage, deposit moves that one at once: the game peer logs the gold to
# carry and to keep afterwards (122 {carried - 1, stored + 1}).
road_storage_deposit() {
  local carried stored moves expected w h x y
  carried=$(road_storage_carried)
  stored=$(scene_field storage stored)
  road_cue_scene storage-almost-full "{\"gold\": $((road_storage_stored_cap - 1 - stored))}" || return 1
  stored=$((road_storage_stored_cap - 1))
  # The button stays on: the storage takes one more.
  road_storage_front
  read -r w h x y <<<"$(road_storage_button_box road-storage.png 1)"
  click_box "$w $h $x $y"
  moves=$(road_inventory_await_request 122)
  screenshot road-storage-deposit.png >/dev/null
  expected="$((carried - 1)) $((stored + 1))"
  if [ "$moves" != "$expected" ]; then
    echo "run: road: deposit one gold short of a full storage made the game peer log the gold moves (122) \"$moves\", expected one \"$expected\" (carried $carried, stored $stored)" >&2
    return 1
  fi
  echo "run: road: deposit one gold short of a full storage moved that one at once: the game peer logged the gold to carry and to keep (122: $moves)"
}

# Scene $1 (with the arguments $2) brings gold to a cap: button $3 (1 deposit, 2 withdraw, named $4)
# shows disabled in picture $5 within 10 s, and a click on it opens no dialog (no edit field shows
# that did not before: windows the steps before left open may have theirs) and sends no gold move.
road_storage_capped() {
  local moves before edits art
  road_cue_scene "$1" "$2" || return 1
  for _ in $(seq 10); do
    screenshot "$5" >/dev/null
    road_storage_button_off "$5" "$3" && break
    sleep 1
  done
  if ! road_storage_button_off "$5" "$3"; then
    echo "run: road: $5 shows the $4 button at rest 10 s after the $1 scene, expected it disabled (art $road_storage_button_off)" >&2
    return 1
  fi
  moves=$(road_storage_gold_moves)
  before=$(for art in $road_storage_edits; do art_pieces "$5" "$art"; done)
  click_box "$(road_storage_button_box "$5" "$3")"
  sleep 2
  screenshot "${5%.png}-clicked.png" >/dev/null
  edits=$(for art in $road_storage_edits; do art_pieces "${5%.png}-clicked.png" "$art"; done | grep -vxF -- "$before")
  if [ -n "$edits" ] || [ "$(road_storage_gold_moves)" != "$moves" ]; then
    echo "run: road: a click on the disabled $4 button opened the edit fields \"$(tr '\n' ';' <<<"$edits")\" and made the game peer log the gold moves (122) \"$(road_storage_gold_moves | tr '\n' ';')\", expected nothing" >&2
    return 1
  fi
  echo "run: road: the $1 scene turned the $4 button off ($5), and a click on it did nothing"
}

# The storage window's close button (art 134733) right of and above its buttons closes it: the
# items' icons go.
road_storage_close() {
  local w h x y close
  read -r w h x y <<<"$(road_storage_buttons_box road-storage.png)"
  close=$(art_pieces road-storage.png 134733 | awk -v left="$x" -v top="$y" '$3 > left && $4 < top' | head -n 1)
  if [ -z "$close" ]; then
    echo "run: road: road-storage.png shows no close button (art 134733) above the storage window's buttons" >&2
    return 1
  fi
  road_storage_front
  click_box "$close"
  if ! road_inventory_await road-storage-closed.png 0 0; then
    echo "run: road: road-storage-closed.png still shows the items' icons $road_inventory_wait s after the storage window's close button" >&2
    return 1
  fi
  echo "run: road: the storage window's close button closed it"
}

road_storage() {
  road_cue_scene storage || return 1
  local ok=0 carried
  if road_storage_await road-storage.png; then
    road_storage_one_row road-storage.png || ok=1
    road_storage_deposit || ok=1
    carried=$(road_storage_carried)
    road_storage_capped storage-full '{"gold": 1}' 1 deposit road-storage-full.png || ok=1
    road_storage_capped storage-carried "{\"gold\": $((road_storage_carried_cap - carried))}" 2 withdraw \
      road-storage-carried.png || ok=1
    road_storage_tab_drops || ok=1
    road_storage_removal || ok=1
    road_storage_close || ok=1
  else
    ok=1
  fi
  # A stay after a journey plays every cued scene again.
  rm -f "$run/filepeer/cues/storage"*
  return $ok
}
