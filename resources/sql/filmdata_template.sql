-- Empty film library copied to the user's folder on first start.
-- frames.latitude, frames.longitude and frames.altitude are added by the
-- start-up schema update.
PRAGMA foreign_keys = ON;

-- film_stock to time_zone: the roll's own data, typed by the user on the
-- "Film" page. embed_date: when the last embedding ended; unlike sync_date
-- it stays when the film is edited afterwards. change_count: changes to the
-- film and its frames, counted by triggers the start-up schema update makes.
-- (Comments stay outside the statements: SQLite keeps a table's text and
-- edits it when a column is dropped.)
CREATE TABLE films (
  id                 INTEGER PRIMARY KEY,
  camera_type_tag    TEXT,
  camera_name        TEXT,
  camera_short_name  TEXT,
  camera_number      TEXT,
  film_number        TEXT,
  film_number_int    INTEGER,
  iso                INTEGER,
  download_date      DATETIME,
  shoot_start_date   DATETIME,
  shoot_end_date     DATETIME,
  frame_count        INTEGER,
  raw_data           BLOB,
  notes              TEXT,
  archived           INTEGER NOT NULL DEFAULT 0,
  sync_date          DATETIME,
  sync_folder        TEXT,
  image_file_order   TEXT,
  film_stock         TEXT,
  film_maker         TEXT,
  box_speed          INTEGER,
  exposure_index     INTEGER,
  film_type          TEXT,
  film_process       TEXT,
  developer          TEXT,
  developer_dilution TEXT,
  develop_time       TEXT,
  lab                TEXT,
  lab_address        TEXT,
  scanner_maker      TEXT,
  scanner_model      TEXT,
  time_zone          TEXT,
  embed_date         DATETIME,
  change_count       INTEGER NOT NULL DEFAULT 0
);

-- frames.date_origin: where frame_date came from: 'camera' (recorded by the
-- body), 'user' (typed) or 'download' (a body without a clock: only the
-- download time, never embedded or geotagged).
CREATE TABLE frames (
  id                        INTEGER PRIMARY KEY,
  film_id                   INTEGER REFERENCES films(id) ON DELETE CASCADE,
  frame_number              INTEGER,
  is_bulb                   BOOLEAN,
  shutter_speed_exif        TEXT,
  shutter_speed_text        TEXT,
  aperture_exif             TEXT,
  aperture_text             TEXT,
  focal_length_exif         TEXT,
  focal_length_text         TEXT,
  metering_mode_exif        TEXT,
  metering_mode_text        TEXT,
  exposure_mode_exif        TEXT,
  exposure_mode_text        TEXT,
  exposure_mode_letter      TEXT,
  flash_exif                TEXT,
  flash_sync_mode_text      TEXT,
  flash_metering_mode_text  TEXT,
  flash_exp_comp            TEXT,
  exp_comp_exif             TEXT,
  exp_comp_text             TEXT,
  frame_date                DATETIME,
  raw_data                  BLOB,
  lens                      TEXT,
  ev_diff                   TEXT,
  mult_exposure             BOOLEAN,
  ae_lock                   BOOLEAN,
  vr                        BOOLEAN,
  comment                   TEXT,
  iso                       INTEGER,
  drive_mode_text           TEXT,
  focus_mode_text           TEXT,
  focus_af_enabled          BOOLEAN,
  sync                      INTEGER NOT NULL DEFAULT 1,
  exif_title                TEXT,
  exif_description          TEXT,
  exif_keywords             TEXT,
  exif_sublocation          TEXT,
  exif_city                 TEXT,
  exif_state                TEXT,
  exif_country              TEXT,
  exif_author_name          TEXT,
  exif_copyright_notice     TEXT,
  exif_credit_line          TEXT,
  exif_contact              TEXT,
  date_origin               TEXT
);

-- Frame grid and export read a film's frames in order; duplicate search
-- looks films up by camera and number; the film list filters on archive
-- state and import date.
CREATE INDEX frames_film ON frames(film_id, frame_number);
CREATE INDEX films_identity ON films(camera_type_tag, film_number, camera_number);
CREATE INDEX films_listing ON films(archived, download_date);
