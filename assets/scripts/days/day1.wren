// Day 1, Monday 8 November 1999: the first night on the desk. The handover
// mail, the camera page, a question on the forum and camera 3's reboot.
import "game" for Forum, Game, Mail, NightOwl, Registry, Web, Webcam
import "common" for Desk

// Everything of the first night is put in place once, so that a continued
// game does not send it again.
if (Desk.story("day1_seeded") != "true") {
  Desk.setStory("day1_seeded", "true")
  Mail.add("day1_handover", "inbox", "Marguerite Vance <mvance@korvel-works.net>",
    "night desk <desk@korvel-works.net>", "Your first night", "1999-11-08 22:35",
    "Open the [building cameras](works.korvel/cams) first: that is most of the job.\n\n" +
    "Welcome to the night desk. The handover notes are on the desktop.\n" +
    "If camera 3 goes quiet again, reboot it from the terminal, write it in the log\n" +
    "and do not go up to Hall B alone.\n\n- M.", "")
  // Once the handover has been read, the building sends its nightly report.
  Mail.add("day1_report", "inbox", "Building Monitor <monitor@korvel-works.net>",
    "night desk <desk@korvel-works.net>", "Nightly report: Hall B", "1999-11-08 23:05",
    "EAST STAIRWELL RELAY: 14 cycles since 22:00\nCAMERA 3: signal lost 22:58, restored 23:01\n\n" +
    "No action required.", "flag:read_handover")
  // A little later in the shift, a note from the day staff.
  Game.after(90) {
    Mail.send("Tomas Reyl <treyl@korvel-works.net>", "night desk <desk@korvel-works.net>",
      "Coffee machine", "The coffee machine on three is fixed. Mostly. Do not use the left spout.\n\n- T.")
    Mail.notify()
  }
}
// The garage as it should be: every car in its own bay.
Webcam.resetGroup("parking_lot", "cars")
Webcam.showGroup("parking_lot", "cars")
Mail.onRead("day1_handover") { Desk.noteRead("read_handover") }

// Somebody on the forum answers the player's post a little later.
Game.afterFlag("posted_camera3", 3) {
  if (Desk.story("day1_porter") != "true") {
    Desk.setStory("day1_porter", "true")
    Forum.addPost("ls_camera3", "grey_porter", "1999-11-08 23:31",
      "<p>deskbird: three minutes, new cable, same time every night. Ask whoever had the desk before you what " +
      "they did about it. If they are not around to ask, that is an answer too.</p>", "", true)
    Game.log("grey porter answered")
  }
}

// The night's work is done once the camera was rebooted and the forum asked:
// the clock has run on, the log is due, and the next boot is the second night.
class Night1 {
  static check() {
    if (!Desk.flag("rebooted_cam3") || !Desk.flag("posted_camera3")) return
    end()
  }
  static end() {
    if (Desk.story("day1_end") == "true") return
    Desk.setStory("day1_end", "true")
    Desk.runClockOn(23, 29)
    Game.log("the first night runs late")
    Game.after(8) {
      NightOwl.windDown = true
      Game.advanceSession("1999-11-09", 22, 15)
      Game.log("the first night winds down")
    }
  }
}
Registry.onChange("PlayerActions", "rebooted_cam3") {|v| Night1.check() }
Registry.onChange("PlayerActions", "posted_camera3") {|v| Night1.check() }
// A player who wanders off is sent home all the same, a quarter of an hour in.
Game.atElapsed(900) { Night1.end() }
if (Desk.story("day1_end") == "true" && Game.session() == 1) {
  Game.after(1) {
    NightOwl.windDown = true
    Game.advanceSession("1999-11-09", 22, 15)
  }
}
