-- The mailbox of the night desk address as the new operator finds it: what
-- the last night man, L., sent and received, and letters that arrive on
-- later nights (min_day) once the player has done something (gate).

INSERT OR REPLACE INTO mail_messages (id, folder_id, from_addr, to_addr, subject, date, body, read, gate, delivered, min_day, max_day) VALUES
 ('old_rota', 'inbox', 'Facilities <facilities@korvel-works.net>', 'night desk <desk@korvel-works.net>',
  'Night rota, November', '1999-11-01 09:12',
  'Night desk, November: L. Mon-Fri, cover at weekends.' || char(10) || char(10) ||
  'Please return the stairwell key to the day office when you are done with it.',
  1, NULL, 1, 0, 0),
 ('old_counting', 'sent', 'night desk <desk@korvel-works.net>', 'Facilities <facilities@korvel-works.net>',
  'Counting', '1999-11-05 04:02',
  'Who do I talk to about the east stairs?' || char(10) || char(10) ||
  'I counted 88 steps at ten and 89 at four. Same stairs. I am not asking you to believe it, only to write it down somewhere that is not mine.' ||
  char(10) || char(10) || '- L.' || char(10) || char(10) || '-- ' || char(10) ||
  'halogen: notes from under a strip light - [halogen](halogen)',
  1, NULL, 1, 0, 0),
 ('day2_plans', 'inbox', 'Facilities <facilities@korvel-works.net>', 'night desk <desk@korvel-works.net>',
  'Re: Counting', '1999-11-09 09:40',
  'Sorry for the slow answer, this sat in the wrong tray.' || char(10) || char(10) ||
  'There is no relay on the east stairwell circuit. There is no east stairwell circuit. The east stairs were closed off in the 1987 refit and the doors bricked up on every floor. The plans are on the intranet: [building plans](works.korvel/plans.html)' ||
  char(10) || char(10) || 'Who is counting them?',
  0, NULL, 0, 2, 0),
 ('day2_lateshift', 'inbox', 'The Late Shift <sysop@lateshift.net>', 'deskbird <desk@korvel-works.net>',
  'New since your last visit', '1999-11-09 21:55',
  'Hello deskbird,' || char(10) || char(10) ||
  'There are new replies in a thread you posted in:' || char(10) ||
  '  [Camera that drops out at the same time every night](lateshift/thread/ls_camera3)' || char(10) || char(10) ||
  'New threads since your last visit:' || char(10) ||
  '  Gatehouse: [Relays that click when nothing is switched](lateshift/thread/ls_stairwell)' || char(10) ||
  '  The Break Room: [Coffee machines with one good spout](lateshift/thread/ls_spout)' || char(10) || char(10) ||
  '- The Late Shift',
  0, 'flag:posted_camera3', 0, 2, 0),
 ('day3_vance', 'inbox', 'Marguerite Vance <mvance@korvel-works.net>', 'night desk <desk@korvel-works.net>',
  'About L.', '1999-11-10 21:50',
  'I read your log. All of it.' || char(10) || char(10) ||
  'L. did not hand in his notice. His car has been in the garage since Friday and the barrier has no record of it leaving, because it has not left. If it is not there tonight, do not tell me. I did not tell you any of this because I did not want you to look.' ||
  char(10) || char(10) || 'He kept a journal on the web, [halogen](halogen). He has not written in it since Friday.' ||
  char(10) || char(10) || 'If the fourth input comes up tonight, do not reboot it. Shut the machine down and go home.' ||
  char(10) || char(10) || '- M.',
  0, 'flag:saw_cam4', 0, 3, 0);
