// Day 2: the second night.
import "game" for Mail, Game, Registry

if (Registry.get("Story", "day2_seeded") != "true") {
  Registry.set("Story", "day2_seeded", "true")
  Mail.add("day2_camera", "inbox", "Marguerite Vance <mvance@korvel-works.net>",
    "night desk <desk@korvel-works.net>", "About last night", "Tue, 09 Nov 1999 22:20",
    "Hello again,\n\nThe monitor logged camera 3 dropping out four times last night.\n" +
    "Facilities say the cable is new. Keep an eye on it for me.\n\n- M.", "")
}
Game.log("day 2 begins")
