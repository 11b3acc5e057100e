// Starting at day 2: what the player would have done on the first night.
import "game" for Forum, Game, Mail, Registry

Game.setDate("1999-11-09")
Game.setClock(22, 15)
for (key in ["day1_seeded", "day1_report", "day1_porter", "day1_end"]) Registry.set("Story", key, "true")
Registry.set("Story", "cam_log", "1999-11-08 22:58  CAM03 signal lost\n1999-11-08 23:12  CAM03 rebooted from the desk" +
  "\n1999-11-08 23:12  CAM03 signal restored")
Registry.set("Story", "cam3_lost", "22:58")
Registry.set("Story", "cam3_back", "23:12")
Registry.set("Story", "cam3_rebooted_at", "23:12")
for (flag in ["read_handover", "rebooted_cam3"]) Registry.set("PlayerActions", flag, "true")
Mail.add("day1_handover", "inbox", "Marguerite Vance <mvance@korvel-works.net>",
  "night desk <desk@korvel-works.net>", "Your first night", "1999-11-08 22:35",
  "Open the [building cameras](works.korvel/cams) first: that is most of the job.\n\n" +
  "Welcome to the night desk. The handover notes are in My Documents (shift notes.txt).\n\n- M.", "")
Mail.markRead("day1_handover")
Mail.add("day1_report", "inbox", "Building Monitor <monitor@korvel-works.net>",
  "night desk <desk@korvel-works.net>", "Camera 3: signal lost", "1999-11-08 22:58",
  "CAMERA 3: signal lost 22:58, not restored\n\nReboot camera 3 from the desk: camctl reboot 3", "")
Mail.markRead("day1_report")
// The reply the player posted on the first night (sets posted_camera3).
Forum.reply("ls_camera3")
