// A new game: the machine as the player finds it on the first evening.
import "game" for Blog, FS, Forum, Game, Mail, NightOwl, Registry

Game.setDate("1999-11-08")
Game.setClock(22, 40)
Game.setClockRate(10)

FS.createFolder("My Documents")
FS.writeFile("My Documents/shift notes.txt",
  "NIGHT DESK - handover\n\n" +
  "- The relay in the east stairwell still clicks on and off.\n" +
  "- Camera 3 (Hall B) drops out around eleven. Reboot it from\n" +
  "  the TERMINAL (start menu): camctl reboot 3\n" +
  "  Not the wall switch. camctl status lists the cameras.\n" +
  "- When something makes no sense, ask the night people on\n" +
  "  The Late Shift (DAVAZED, Favs). One of them has a camera\n" +
  "  that drops out too: see the Gatehouse board.\n" +
  "- Marguerite says the new account works. Mail goes to the\n" +
  "  desk address now.\n" +
  "- Write everything down. Everything.\n")
FS.writeFile("readme.txt",
  "Welcome to KORVEL/OS v2.3.1.\n\n" +
  "The start menu (bottom left) opens MAIL, the web browser\n" +
  "DAVAZED, the TERMINAL and the rest.\n" +
  "Double-click a folder to open it. Right-click the desktop for more.\n" +
  "Shut the machine down from the start menu when your shift ends.\n")

NightOwl.setTimes(["23:30", "01:00", "02:00", "03:00"])
NightOwl.setMessage("23:30", "It is half past eleven. The night desk log is due at midnight.")

// Old mail of the desk address: what the last night man left in it, and
// the letters that come on later nights.
Mail.seed("assets/scripts/content/mail.sql")

// The forums and the blog the night desk reads between rounds.
// Their threads and articles come out night by night.
Forum.seed("assets/scripts/content/forums.sql")
Blog.seed("assets/scripts/content/blog.sql")
Registry.set("Forum", "last_visit_lateshift", "1999-11-07 03:40")
Registry.set("Forum", "last_visit_falsememory", "1999-10-20 02:15")
Registry.set("Forum", "last_visit_nightwatch", "never")
