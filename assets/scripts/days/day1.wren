// Day 1: the first night on the desk.
import "game" for Mail, Game, Registry, NightOwl
import "common" for Desk

// Everything of the first night is put in place once, so that a continued
// game does not send it again.
if (Registry.get("Story", "day1_seeded") != "true") {
  Registry.set("Story", "day1_seeded", "true")
  Mail.add("day1_handover", "inbox", "Marguerite Vance <mvance@korvel-works.net>",
    "night desk <desk@korvel-works.net>", "Your first night", "Mon, 08 Nov 1999 22:35",
    "Hello,\n\nWelcome to the night desk. The handover notes are on the desktop.\n" +
    "If camera 3 goes quiet again, write it in the log and do not go down there alone.\n\n- M.", "")
  // Once the handover has been read, the building sends its nightly report.
  Mail.add("day1_report", "inbox", "Building Monitor <monitor@korvel-works.net>",
    "night desk <desk@korvel-works.net>", "Nightly report: east stairwell", "Mon, 08 Nov 1999 23:05",
    "EAST STAIRWELL RELAY: 14 cycles since 22:00\nCAMERA 3: signal lost 22:58, restored 23:01\n\n" +
    "No action required.", "flag:read_handover")
  // A little later in the shift, a note from the day staff.
  Game.after(90) {
    Mail.send("Tomas Reyl <treyl@korvel-works.net>", "night desk <desk@korvel-works.net>",
      "Coffee machine", "The coffee machine on three is fixed. Mostly. Do not use the left spout.\n\n- T.")
    Mail.notify()
  }
}
Mail.onRead("day1_handover") { Desk.noteRead("read_handover") }

// Half a minute into the shift the log is due: the night winds down and the
// next boot is the second night.
Game.after(30) {
  NightOwl.windDown = true
  Game.advanceSession("1999-11-09", 22, 15)
  Game.log("the first night winds down")
}
