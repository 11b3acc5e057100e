// Day 1, Monday 8 November 1999: the first night on the desk. The handover
// mail, the camera page, camera 3's reboot and a question on the forum.
import "game" for Forum, Game, Mail, NightOwl, Registry, Web, Webcam
import "common" for Cameras, Desk, Night

// Everything of the first night is put in place once, so that a continued
// game does not send it again.
var again = Desk.story("day1_seeded") == "true"
if (!again) {
  Desk.setStory("day1_seeded", "true")
  Mail.add("day1_handover", "inbox", "Marguerite Vance <mvance@korvel-works.net>",
    "night desk <desk@korvel-works.net>", "Your first night", "1999-11-08 22:35",
    "Open the [building cameras](works.korvel/cams) first: that is most of the job.\n\n" +
    "Welcome to the night desk. The handover notes are in My Documents.\n\n" +
    "Camera 3 will go quiet tonight. It does most nights, around eleven. When it does,\n" +
    "reboot it from the TERMINAL (camctl reboot 3). That is the one thing you must do\n" +
    "tonight. Do not go up to Hall B alone.\n\n" +
    "Then tell the night people on The Late Shift about it, as L. used to: the forum\n" +
    "is in the favorites, and they know more than Facilities do.\n\n- M.", "")
}
// The garage as it should be: every car in its own bay.
Webcam.resetGroup("parking_lot", "cars")
Webcam.showGroup("parking_lot", "cars")
Mail.onRead("day1_handover") { Desk.noteRead("read_handover") }

// Camera 3 goes quiet while the player is there to see it: a little after
// the camera page is first opened, or around eleven at the latest. It stays
// lost until the desk reboots it.
var drop = Fn.new {
  if (Cameras.loseCam3()) {
    NightOwl.fire("Camera 3 (Hall B) has gone quiet. Reboot it from the TERMINAL: camctl reboot 3")
    Mail.add("day1_report", "inbox", "Building Monitor <monitor@korvel-works.net>",
      "night desk <desk@korvel-works.net>", "Camera 3: signal lost", Desk.now,
      "EAST STAIRWELL RELAY: 14 cycles since 22:00\n" +
      "CAMERA 3: signal lost %(Desk.story("cam3_lost")), not restored\n\n" +
      "Reboot camera 3 from the desk: camctl reboot 3", "")
    Game.log("camera 3 goes quiet")
  }
}
Game.afterFlag("browsed_works.korvel", 12) { drop.call() }

// Camera 3 back: the balloon says so, and what is next.
Registry.onChange("PlayerActions", "rebooted_cam3") {|v|
  if (v == "true" && !Desk.flag("posted_camera3")) {
    NightOwl.fire("Camera 3 is back. Now tell the night people on The Late Shift about it (DAVAZED, Favs).")
  }
}

// Somebody on the forum answers the player's post a little later.
Game.afterFlag("posted_camera3", 3) {
  if (Desk.story("day1_porter") != "true") {
    Desk.setStory("day1_porter", "true")
    Forum.addPost("ls_camera3", "grey_porter", Desk.now,
      "<p>deskbird: same time every night, new cable, and a reboot brings it back. Ask whoever had the desk before you what " +
      "they did about it. If they are not around to ask, that is an answer too.</p>", "", true)
    Game.log("grey porter answered")
  }
}

// The night's work, as the balloons name it: camera 3 rebooted and the forum
// asked. Marguerite's mail says the same at more length; the night does
// not wait for it to be read.
Night.begin(1, "1999-11-08", 22, 40, again, [
  ["rebooted_cam3", "Reboot camera 3 from the TERMINAL on the start menu once it has gone quiet:\n  camctl reboot 3 (see \"shift notes.txt\" in My Documents).",
    "reboot camera 3 (camctl reboot 3 in the TERMINAL)"],
  ["posted_camera3", "Tell the night people on The Late Shift about camera 3 (DAVAZED, Favs):\n  the Gatehouse thread \"Camera that drops out at the same time every night\".",
    "tell The Late Shift about camera 3"]
], ["1999-11-09", 22, 15], "Camera 3 is back and written down. That is the shift: the desk shuts down in a moment. Go home.")
// Each reminder names what is still open.
Night.remindFrom("23:30")
// The night's first step is Marguerite's mail.
Night.pointAtMail("day1_handover", "Marguerite Vance", "Your first night")
// Camera 3 goes quiet by eleven at the latest, seen or not.
Night.after(140, "day1_drop") { drop.call() }
// A little later in the shift, a note from the day staff, and the home
// network's news letter.
Night.after(90, "day1_coffee") {
  Mail.send("Tomas Reyl <treyl@korvel-works.net>", "night desk <desk@korvel-works.net>",
    "Coffee machine", "The coffee machine on three is fixed. Mostly. Do not use the left spout.\n\n- T.")
  Mail.notify()
}
Night.after(150, "day1_news") {
  Mail.add("day1_news", "inbox", "KORVEL Home Network <news@home.korvel>", "night desk <desk@korvel-works.net>",
    "New on the Network: Live Cams", Desk.now,
    "Can't sleep? Neither can we.\n\n" +
    "KORVEL Live Cams are here: car parks, test labs and the whole Earth, turning\n" +
    "live from orbit while you watch. Pictures refreshed as fast as your computer allows.\n\n" +
    "See the Earth now: [Earth from orbit](home.korvel/earthcam.html)\n" +
    "Or all of them: [KORVEL Live Cams](home.korvel/webcams.html)\n\n" +
    "You receive this letter because you use the KORVEL Home Network.", "")
}
for (flag in ["rebooted_cam3", "posted_camera3"]) {
  Registry.onChange("PlayerActions", flag) {|v| Night.check() }
}
Game.log("day 1 begins")
