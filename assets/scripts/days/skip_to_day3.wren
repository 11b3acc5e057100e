// Starting at day 3: the first two nights as the player would have had them.
import "game" for FS, Forum, Game, Mail, Registry
import "days/skip_to_day2"

Game.setDate("1999-11-10")
Game.setClock(22, 5)
for (key in ["day2_seeded", "day2_asked", "day2_multiplex", "day2_end"]) Registry.set("Story", key, "true")
Registry.set("Story", "cam_log", Registry.get("Story", "cam_log") +
  "\n1999-11-09 03:31  desk terminal: logon (no operator on shift)\n1999-11-09 03:52  desk terminal: logoff" +
  "\n1999-11-09 22:15  CAM01 every vehicle one bay along; no barrier events" +
  "\n1999-11-09 22:58  input 4 came up: STAIRWELL" +
  "\n1999-11-09 22:58  live view: input 3 to snow while 4 is up; CAM03 recording")
Registry.set("PlayerActions", "saw_cam4", "true")
Mail.add("day2_camera", "inbox", "Marguerite Vance <mvance@korvel-works.net>",
  "night desk <desk@korvel-works.net>", "About last night", "1999-11-09 22:10",
  "Hello again,\n\nKeep an eye on camera 3 for me.\n\n- M.", "")
Mail.markRead("day2_camera")
Mail.add("day2_monitor", "inbox", "Building Monitor <monitor@korvel-works.net>",
  "night desk <desk@korvel-works.net>", "Nightly report: MX-16 inputs", "1999-11-09 06:00",
  "CAMERA 3: signal lost 22:58, restored 23:12 (rebooted from desk 23:12)\n" +
  "INPUT 4: signal present 22:58 to 23:12 (input not configured)", "")
Mail.markRead("day2_monitor")
FS.createFolder("My Documents/Old desk")
FS.writeFile("My Documents/Old desk/stairs.txt", "east stairs\n\nfri  89. door at the top. there is no door at the top.\n")
// The desk's NIGHTWATCH account, opened in the small hours before the second
// night, and the reply the player posted with it that night (sets posted_cam4).
Forum.setPlayerUsername("nightwatch", "desk_3")
Registry.set("Forum", "last_visit_nightwatch", "1999-11-09 23:15")
Forum.reply("nw_desk3")
