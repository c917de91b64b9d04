# The road's steps through the in-game windows a player opens from the world, sourced by
# scripts/road.bash: a party's invitation and its answer, the options dialog, the stylist, the
# skill unlock page, the template list, the dye window. Each window is checked by its words
# (tesseract) and by where its controls' art shows.

# Each wait below is bounded by the wall clock (SECONDS): on a loaded machine a look at the window
# (a screenshot and ImageMagick's pieces of its art) takes seconds of its own.

# The pieces of the art files $2 (a list) in picture $1, one line "width height left top art" each.
arts_pieces() {
  local art
  for art in $2; do
    art_pieces "$1" "$art" | sed "s/\$/ $art/"
  done
}

# The walk's steps whose failure leaves the steps after them to go on, one a line: walk_road fails
# on any of them at its end.
road_failed_steps=

# Runs step $1 and notes it in road_failed_steps when it fails; true either way.
road_step_noted() {
  "$1" || road_failed_steps+="$1"$'\n'
  return 0
}

# The party-invite scene (tools/peers/worldscenes.py): two parties invite the player's, which the
# player leads, and the party window, open since the party scene, shows its join panel: the
# invitations' list with the first selected, and below it the accept button above the decline
# button, enabled for the selection, each reading its caption in its own half of the pair
# (road-party-invited.png). The selected invitation reads its leader's name. A click on accept makes
# the game peer log that invitation's acceptance (154 {party}) of one of the two parties.
road_party_compact_arts="134707 134708 134709"

# The join panel's buttons in picture $1, which list $2 of compact buttons' pieces lacks: the lowest
# new piece of compact button art ("width height left top art"), the two buttons standing one on
# the other.
party_join_buttons() {
  arts_pieces "$1" "$road_party_compact_arts" | lines_added "$2" | awk '$1 >= 60' | sort -k4,4n | tail -n 1
}

road_party_invitations() {
  local picture=road-party-invited.png before buttons entry w h x y leaders asked ok=0
  screenshot road-party-uninvited.png >/dev/null
  before=$(arts_pieces road-party-uninvited.png "$road_party_compact_arts")
  road_cue_scene party-invite || return 1
  local deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    screenshot "$picture" >/dev/null
    buttons=$(party_join_buttons "$picture" "$before")
    [ -n "$buttons" ] && break
    sleep 0.5
  done
  if [ -z "$buttons" ]; then
    echo "run: road: $picture shows no new compact buttons 30 s after the invitations, expected the join panel's accept and decline" >&2
    return 1
  fi
  read -r w h x y _ <<<"$buttons"
  expect_read "$picture" "accept" "$(box_words "$picture" "$w $((h / 2)) $x $y")" "the join panel's upper button" || ok=1
  expect_read "$picture" "decline" "$(box_words "$picture" "$w $((h - h / 2)) $x $((y + h / 2))")" \
    "the join panel's lower button" || ok=1
  entry=$(art_pieces "$picture" 122681 | awk -v y="$y" '$4 < y && $4 > y - 120' | sort -k4,4n | tail -n 1)
  if [ -z "$entry" ]; then
    echo "run: road: $picture shows no selected invitation (art 122681) above the join panel's buttons" >&2
    return 1
  fi
  mapfile -t leaders < <(scene_field party-invite leaders | "$python" -c 'import json, sys; print("\n".join(json.load(sys.stdin)))')
  local words
  words=$(box_words "$picture" "$entry")
  if [[ "$words" != *"${leaders[0],,}"* ]] && [[ "$words" != *"${leaders[1],,}"* ]]; then
    echo "run: road: $picture shows the selected invitation reading \"$words\", expected its leader's name, one of \"${leaders[*]}\"" >&2
    ok=1
  fi
  click_box "$w $((h / 2)) $x $y"
  await_message "$run/filepeer" game 154 10 || return 1
  asked=$(peer_field "$run/filepeer" game 154 0 | tail -n 1)
  if ! scene_field party-invite parties | tr -d '[] ' | tr ',' '\n' | grep -qx "$asked"; then
    echo "run: road: the join panel's accept made the game peer log the acceptance (154) of party $asked, expected one of the inviting parties $(scene_field party-invite parties)" >&2
    return 1
  fi
  echo "run: road: the join panel's accept answered the selected invitation (154 {$asked})"
  return $ok
}

# The options key in the world (control key 141) opens the options dialog over the world
# (road-world-options.png): its first page's tab reads General and the four others' tabs Graphics,
# Sound, Controls and Interface, each its own caption and all enabled; a second press closes it (no
# tab art left: road-world-options-closed.png).
road_world_options() {
  local key picture=road-world-options.png before tabs shown ok=0
  key=$(pressable_key 141 "the options dialog") || return 1
  # Windows the steps before left open may have tabs of their own.
  screenshot road-world-options-before.png >/dev/null
  before=$(arts_pieces road-world-options-before.png "134721 134722")
  xdotool key "$key"
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    screenshot "$picture" >/dev/null
    tabs=$(arts_pieces "$picture" 134722 | lines_added "$before" | sort -k1,1nr | head -n 1)
    [ -n "$tabs" ] && break
    sleep 1
  done
  shown=$(arts_pieces "$picture" 134721 | lines_added "$before" | head -n 1)
  if [ -z "$tabs" ] || [ -z "$shown" ]; then
    echo "run: road: $picture shows no new tabs (art 134721, 134722) 60 s after the options key ($key) in the world, expected the options dialog's" >&2
    return 1
  fi
  road_options_tabs "$picture" world "${tabs% *}" || ok=1
  expect_read "$picture" "general" "$(box_words "$picture" "${shown% *}")" "the options dialog's shown page's tab" || ok=1
  expect_read "$picture" "graphics sound controls interface" "$(box_words "$picture" "${tabs% *}")" \
    "the options dialog's other tabs" || ok=1
  xdotool key "$key"
  local deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    screenshot road-world-options-closed.png >/dev/null
    [ -z "$(arts_pieces road-world-options-closed.png 134722 | lines_added "$before")" ] && break
    sleep 1
  done
  if [ -n "$(arts_pieces road-world-options-closed.png 134722 | lines_added "$before")" ]; then
    echo "run: road: road-world-options-closed.png still shows the options dialog's tabs 30 s after a second press of $key" >&2
    return 1
  fi
  [ $ok -eq 0 ] && echo "run: road: the options key ($key) opened the options dialog in the world, and a second press closed it"
  return $ok
}

# The stylist scene (tools/peers/worldscenes.py): the server's word opens the stylist
# (road-stylist.png, tools/forms/forms.ini GmView-Hair): Random at its lower left, Apply and Cancel
# at its lower right, three buttons apart in one row; its strips' labels read above them. Apply
# waits for a change (disabled), and so do Random and the rest when the server's appearance names
# no profession the tables know. Cancel closes it: its buttons go (road-stylist-closed.png).
road_stylist_arts="134705 134702 134703"
road_stylist_button_width=116
road_stylist_button_height=28
road_stylist_width=460
road_stylist_height=540

# The stylist's buttons in picture $1 that list $2 lacks, from the left.
stylist_buttons() {
  arts_pieces "$1" "$road_stylist_arts" | lines_added "$2" |
    awk -v w=$road_stylist_button_width -v h=$road_stylist_button_height \
      '$1 >= w - 3 && $1 <= w + 3 && $2 >= h - 3 && $2 <= h + 3' | sort -k3,3n
}

road_stylist() {
  local picture=road-stylist.png before buttons random cancel top art ok=0
  screenshot road-stylist-before.png >/dev/null
  before=$(arts_pieces road-stylist-before.png "$road_stylist_arts")
  road_cue_scene stylist || return 1
  local deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    screenshot "$picture" >/dev/null
    buttons=$(stylist_buttons "$picture" "$before")
    [ "$(grep -c . <<<"$buttons")" -ge 3 ] && break
    sleep 0.5
  done
  if [ "$(grep -c . <<<"$buttons")" -ne 3 ]; then
    echo "run: road: $picture shows the buttons \"$(tr '\n' ';' <<<"$buttons")\" of ${road_stylist_button_width}x$road_stylist_button_height 30 s after the stylist scene, expected Random, Apply and Cancel apart" >&2
    return 1
  fi
  read -r _ _ random top _ <<<"$(sed -n 1p <<<"$buttons")"
  read -r _ _ _ _ art <<<"$(sed -n 2p <<<"$buttons")"
  read -r _ _ cancel _ <<<"$(sed -n 3p <<<"$buttons")"
  if [ "$art" != 134703 ] || [ "$(awk '{ print $4 }' <<<"$buttons" | sort -n | awk 'NR == 1 { a = $1 } END { print $1 - a }')" -gt 2 ] ||
    [ $((cancel - random)) -ne $((road_stylist_width - road_stylist_button_width)) ]; then
    echo "run: road: $picture shows the stylist's buttons \"$(tr '\n' ';' <<<"$buttons")\", expected one row of Random at the left edge and Apply (disabled, art 134703) and Cancel at the right" >&2
    ok=1
  fi
  # Disabled captions are grey on the disabled art, which tesseract does not read: Cancel's is read.
  expect_read "$picture" "cancel" "$(box_words "$picture" "$(sed -n 3p <<<"$buttons" | cut -d ' ' -f 1-4)")" \
    "the stylist's Cancel" || ok=1
  expect_read "$picture" "hair style colour face skin size" \
    "$(box_words "$picture" "$road_stylist_width $((road_stylist_height - road_stylist_button_height)) $random $((top - road_stylist_height + road_stylist_button_height))")" \
    "the stylist's labels" || ok=1
  click_box "$(sed -n 3p <<<"$buttons" | cut -d ' ' -f 1-4)"
  local deadline=$((SECONDS + 10))
  while [ "$SECONDS" -lt "$deadline" ]; do
    screenshot road-stylist-closed.png >/dev/null
    [ -z "$(stylist_buttons road-stylist-closed.png "$before")" ] && break
    sleep 0.5
  done
  if [ -n "$(stylist_buttons road-stylist-closed.png "$before")" ]; then
    echo "run: road: road-stylist-closed.png still shows the stylist's buttons 10 s after its Cancel" >&2
    return 1
  fi
  [ $ok -eq 0 ] && echo "run: road: the server's word opened the stylist, laid out with its words, and its Cancel closed it"
  return $ok
}

# The unlock scene (tools/peers/worldscenes.py): a trader offers to unlock skills, and the vendor
# window opens at its skill unlock page (road-unlock.png): the page's help text in its upper half,
# its Unlock and Cancel buttons (110 x 24 each, side by side at its bottom right: Unlock disabled
# until a skill is chosen) below it. Cancel closes the window: the page goes
# (road-unlock-closed.png).
road_unlock_button_arts="134705 134702 134703 134704"
road_unlock_page_width=480
road_unlock_page_height=560

# The unlock page's buttons in picture $1 that list $2 lacks, from the left.
unlock_buttons() {
  arts_pieces "$1" "$road_unlock_button_arts" | lines_added "$2" |
    awk '$1 >= 107 && $1 <= 113 && $2 >= 21 && $2 <= 27' | sort -k3,3n
}

road_unlock() {
  local picture=road-unlock.png before buttons w h x y right top ok=0
  screenshot road-unlock-before.png >/dev/null
  before=$(arts_pieces road-unlock-before.png "$road_unlock_button_arts")
  road_cue_scene unlock || return 1
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    screenshot "$picture" >/dev/null
    buttons=$(unlock_buttons "$picture" "$before")
    [ "$(grep -c . <<<"$buttons")" -ge 2 ] && break
    sleep 0.5
  done
  if [ "$(grep -c . <<<"$buttons")" -ne 2 ]; then
    echo "run: road: $picture shows the buttons \"$(tr '\n' ';' <<<"$buttons")\" of 110 x 24 60 s after the unlock scene, expected the skill unlock page's Unlock and Cancel apart" >&2
    return 1
  fi
  # The page (480 x 560) ends at Cancel's right edge; its help text stands in its upper half, its
  # buttons at its foot. Unlock's caption is grey on the disabled art, which tesseract does not
  # read: Cancel's is read.
  read -r w h x y _ <<<"$(tail -n 1 <<<"$buttons")"
  right=$((x + w))
  top=$((y - road_unlock_page_height > 0 ? y - road_unlock_page_height : 0))
  expect_read "$picture" "choose skill unlock" \
    "$(box_words "$picture" "$road_unlock_page_width $((road_unlock_page_height / 2)) $((right - road_unlock_page_width)) $top")" \
    "the unlock page's help text in its upper half" || ok=1
  expect_read "$picture" "cancel" "$(box_words "$picture" "$w $h $x $y")" \
    "the unlock page's Cancel below it" || ok=1
  click_box "$w $h $x $y"
  local deadline=$((SECONDS + 10))
  while [ "$SECONDS" -lt "$deadline" ]; do
    screenshot road-unlock-closed.png >/dev/null
    [ -z "$(unlock_buttons road-unlock-closed.png "$before")" ] && break
    sleep 0.5
  done
  if [ -n "$(unlock_buttons road-unlock-closed.png "$before")" ]; then
    echo "run: road: road-unlock-closed.png still shows the unlock page's buttons 10 s after its Cancel" >&2
    return 1
  fi
  [ $ok -eq 0 ] && echo "run: road: the trader's skill unlock page shows its help text above its Unlock and Cancel, and Cancel closed it"
  return $ok
}

# The skill templates in the run's data folder (scripts/run writes them with tools/templwriter):
# more than the load dialog's list shows at once, named "Road 01" onwards.
road_template_prefix=Road
road_template_count=30
# The template list rows' icons (folder, parent folder, template).
road_template_icon=410110

# The template rows' icons in picture $1, a piece a line from the top, and the box around them all.
template_icons() {
  art_pieces "$1" $road_template_icon | sort -k4,4n
}
template_rows_box() {
  template_icons "$1" | awk '{ if (l == "" || $3 < l) l = $3; if (t == "" || $4 < t) t = $4; if ($4 + $2 > b) b = $4 + $2 }
    END { if (l != "") print 260, b - t + 4, l, t - 2 }'
}

# The key the account binds to the skill templates' load dialog (control key 210, the login peer's
# preferences) opens it over the world with the templates' rows (road-templates.png), the last
# template's not among them; the mouse wheel over the list scrolls it to its end
# (road-templates-last.png), where the last template's row reads. A second press of the key then
# closes the dialog (road-templates-closed.png).
road_templates() {
  local key picture=road-templates.png last=road-templates-last.png box w h x y words ok=0
  key=$(pressable_key 210 "the skill templates' load dialog") || return 1
  xdotool key "$key"
  local deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    screenshot "$picture" >/dev/null
    [ "$(template_icons "$picture" | grep -c .)" -ge 3 ] && break
    sleep 1
  done
  box=$(template_rows_box "$picture")
  if [ "$(template_icons "$picture" | grep -c .)" -lt 3 ]; then
    echo "run: road: $picture shows the template rows' icons \"$(template_icons "$picture" | tr '\n' ';')\" 30 s after $key, expected the load dialog's list of $road_template_count templates" >&2
    return 1
  fi
  # The list opens at its top: the last template's row is not among those shown.
  words=$(box_words "$picture" "$box")
  expect_read "$picture" "$road_template_prefix" "$words" "the template list's rows" || ok=1
  if grep -qw "$road_template_count" <<<"$words"; then
    echo "run: road: $picture shows the last template's row ($road_template_count) before any scrolling, expected the list at its top" >&2
    ok=1
  fi
  read -r w h x y <<<"$box"
  xdotool mousemove --window "$(xdotool search --onlyvisible --name "$title" 2>/dev/null | tail -n 1)" \
    $((x + w / 2)) $((y + h / 2)) && sleep 0.3 && xdotool click --repeat $((road_template_count * 2)) --delay 60 5
  local shown
  local deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    screenshot "$last" >/dev/null
    shown=$(box_words "$last" "$(template_rows_box "$last")")
    grep -qw "$road_template_count" <<<"$shown" && break
    sleep 1
  done
  expect_read "$last" "$road_template_prefix $road_template_count" "$shown" "the template list's rows after the mouse wheel" || ok=1
  xdotool key "$key"
  local deadline=$((SECONDS + 20))
  while [ "$SECONDS" -lt "$deadline" ]; do
    screenshot road-templates-closed.png >/dev/null
    [ -z "$(template_icons road-templates-closed.png)" ] && break
    sleep 1
  done
  if [ -n "$(template_icons road-templates-closed.png)" ]; then
    echo "run: road: road-templates-closed.png still shows the template list 20 s after a second press of $key, expected the dialog closed" >&2
    # Closed for the steps after this one.
    xdotool key Escape
    ok=1
  fi
  [ $ok -eq 0 ] && echo "run: road: the skill templates' load dialog lists the $road_template_count templates, and the wheel scrolled its list to the last"
  return $ok
}

# The dye scene (tools/peers/worldscenes.py): the bag's last two slots hold a dye and an item of an
# equipment slot. The inventory key opens the inventory, a click on the bag's tab shows the two
# (road-dye-bag.png: the lowest row of item icons); a double click on the dye takes it up to apply
# and a click on the item opens the dye window with that dye (road-dye.png): its Apply and Cancel
# buttons, of their form's size (tools/forms/forms.ini, GmView-Dye) and apart, read. Apply makes
# the game peer log the dye request (104 {item, [dye]}); the inventory key then closes the
# inventory.
road_dye_button_arts="134705 134702 134703"

# The dye window's buttons in picture $1 that list $2 lacks, from the left.
dye_buttons() {
  arts_pieces "$1" "$road_dye_button_arts" | lines_added "$2" |
    awk '$1 >= 113 && $1 <= 119 && $2 >= 25 && $2 <= 31' | sort -k3,3n
}

# The boxes of the dye and of the item in picture $1, below row $2, a line each: the lowest row of
# item icons, whose two icons may touch and make one piece.
dye_items() {
  art_pieces "$1" "$road_inventory_icon" | awk -v top="$2" '$4 >= top' | sort -k4,4n -k3,3n |
    awk '{ piece[NR] = $0; if ($4 > low) low = $4 }
      END {
        for (i = 1; i <= NR; i++) { split(piece[i], p, " "); if (p[4] >= low - 4) row[++n] = piece[i] }
        if (n == 1) { split(row[1], p, " "); w = int(p[1] / 2); print w, p[2], p[3], p[4]; print w, p[2], p[3] + w, p[4] }
        else if (n == 2) { print row[1]; print row[2] }
      }'
}

road_dye() {
  local key tab items dye item before buttons moves expected w h x y window ok=0
  key=$(pressable_key 139 "the inventory") || return 1
  road_cue_scene dye || return 1
  screenshot road-dye-before.png >/dev/null
  before=$(arts_pieces road-dye-before.png "$road_dye_button_arts")
  xdotool key "$key"
  if ! tab=$(road_inventory_await road-dye-inventory.png 0 1); then
    echo "run: road: road-dye-inventory.png shows no bag tab (art $road_inventory_icon) within $road_inventory_wait s of the inventory key ($key)" >&2
    return 1
  fi
  click_box "$tab"
  read -r w h x y <<<"$tab"
  local deadline=$((SECONDS + 10))
  while [ "$SECONDS" -lt "$deadline" ]; do
    screenshot road-dye-bag.png >/dev/null
    items=$(dye_items road-dye-bag.png $((y + h)))
    [ "$(grep -c . <<<"$items")" -eq 2 ] && break
    sleep 0.5
  done
  if [ "$(grep -c . <<<"$items")" -ne 2 ]; then
    echo "run: road: road-dye-bag.png shows the lowest row of item icons \"$(tr '\n' ';' <<<"$items")\" 10 s after the bag tab's click, expected the dye and the item" >&2
    xdotool key "$key"
    return 1
  fi
  dye=$(sed -n 1p <<<"$items")
  item=$(sed -n 2p <<<"$items")
  window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | tail -n 1)
  read -r w h x y <<<"$dye"
  xdotool mousemove --window "$window" $((x + w / 2)) $((y + h / 2)) && sleep 0.3 && xdotool click --repeat 2 --delay 80 1
  sleep 1
  click_box "$item"
  local deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    screenshot road-dye.png >/dev/null
    buttons=$(dye_buttons road-dye.png "$before")
    [ "$(grep -c . <<<"$buttons")" -ge 2 ] && break
    sleep 0.5
  done
  if [ "$(grep -c . <<<"$buttons")" -ne 2 ] ||
    [ $(($(sed -n 2p <<<"$buttons" | cut -d ' ' -f 3) - $(sed -n 1p <<<"$buttons" | cut -d ' ' -f 3))) -ne 120 ]; then
    echo "run: road: road-dye.png shows the buttons \"$(tr '\n' ';' <<<"$buttons")\" of 116 x 28 30 s after the dye was applied to the item, expected the dye window's Apply and Cancel apart, 120 between their left edges" >&2
    xdotool key Escape
    xdotool key "$key"
    return 1
  fi
  expect_read road-dye.png "apply cancel" \
    "$(box_words road-dye.png "$(sed -n 1p <<<"$buttons" | awk '{ print 240, $2 + 8, $3, $4 - 4 }')")" \
    "the dye window's buttons" || ok=1
  if [ "$(sed -n 1p <<<"$buttons" | cut -d ' ' -f 5)" = 134703 ]; then
    echo "run: road: road-dye.png shows the dye window's Apply disabled with the dye placed, expected it enabled" >&2
    xdotool key "$key"
    return 1
  fi
  click_box "$(sed -n 1p <<<"$buttons" | cut -d ' ' -f 1-4)"
  await_message "$run/filepeer" game 104 10 || ok=1
  # The request's dyes travel as a counted list.
  moves="$(peer_field "$run/filepeer" game 104 0 | tail -n 1) $(peer_field "$run/filepeer" game 104 1 | tail -n 1)"
  expected="$(scene_field dye item) [$(scene_field dye dye)]"
  if [ "$moves" != "$expected" ]; then
    echo "run: road: the dye window's Apply made the game peer log the dye request (104) \"$moves\", expected \"$expected\"" >&2
    ok=1
  fi
  xdotool key "$key"
  [ $ok -eq 0 ] && echo "run: road: the dye applied to the item opened the dye window, laid out with its words, and its Apply sent the dye request (104: $moves)"
  return $ok
}

# The windows a player opens in the world wherever the steps before left the player.
road_world_windows() {
  local ok=0
  road_world_options || ok=1
  road_stylist || ok=1
  road_unlock || ok=1
  road_templates || ok=1
  road_dye || ok=1
  return $ok
}
