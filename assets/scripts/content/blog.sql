-- The blog "halogen": one night worker's journal. Articles appear by night
-- (min_day) or once the player has read a thread (gate).

INSERT OR REPLACE INTO blog_sites (id, name, tagline) VALUES
 ('halogen', 'halogen', 'notes from under a strip light');

INSERT OR REPLACE INTO blog_articles (id, site_id, title, author, date, summary, body, gate, min_day, max_day, posted) VALUES
 ('welcome', 'halogen', 'Hello, whoever you are', 'L.',
  '1999-10-02', 'Why this page exists.',
  '<p>I work nights in a building you have driven past. This is where I write things down that do not fit in the log.</p><p>Updates whenever the phone does not ring.</p>',
  NULL, 1, 0, 0),
 ('hum', 'halogen', 'The hum', 'L.',
  '1999-10-21', 'Every light in the place sings a little flat.',
  '<p>At 2 am the building is quiet enough to hear the lights. Every tube on the third floor hums a little flat of the ones on the second. I checked with the tuner from my guitar case. I am not proud of that.</p>',
  NULL, 1, 0, 0),
 ('stairs', 'halogen', 'Counting stairs', 'L.',
  '1999-11-05', '',
  '<p>Walked the east stairs at the start of the shift: 88 steps. Walked them again at four: 89.</p><p>I was tired. I am writing it down anyway, because the man who had this job before me told me to write everything down.</p>',
  NULL, 1, 0, 0),
 ('snow', 'halogen', 'Snow in November', 'L.',
  '1999-11-09', 'Not the weather.',
  '<p>One of the monitors went to snow tonight while I was looking right at it. When the picture came back, it was a fraction different. The fire door. The angle of the fire door.</p><p>Somebody on a forum says it is a reboot. I would like that to be true.</p>',
  'thread_read:ls_camera3', 2, 0, 0),
 ('input4', 'halogen', 'Input four', 'L.',
  '1999-11-05', 'Three cameras. Four inputs lit.',
  '<p>The multiplexer has sixteen inputs and we use three. Tonight four were lit. The fourth shows a stairwell with a door on the top landing, which is strange, because the only stairwell with a door like that was bricked up before I was born.</p><p>I am going to count the steps again.</p>',
  'flag:saw_cam4', 2, 0, 0);
