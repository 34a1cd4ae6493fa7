-- Custom-settings catalogue: which settings each camera body has, how they
-- are grouped and shown, their allowed and default values, and where each
-- lives in the driver's settings block. Read-only at run time.
--
-- Each camera's rows follow in their own file, <nn>_<camera>.sql, loaded in
-- file-name order after this one. Give every row an explicit id from the
-- camera's own id range so files never collide:
--   camera_types.id = nn, fgroups.id = nn*100 + k,
--   functions.id = nn*1000 + k, fvalues.id = nn*100000 + k.

CREATE TABLE camera_types (
  id        INTEGER PRIMARY KEY,
  type_tag  TEXT NOT NULL UNIQUE   -- the driver's camera type tag, exactly
);

CREATE TABLE fgroups (
  id              INTEGER PRIMARY KEY CHECK (id <> 0), -- 0 is "All Functions"
  camera_type_id  INTEGER NOT NULL REFERENCES camera_types(id),
  name            TEXT NOT NULL,
  sort_order      INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE functions (
  id                    INTEGER PRIMARY KEY,
  fgroup_id             INTEGER NOT NULL REFERENCES fgroups(id),
  parent_function_id    INTEGER REFERENCES functions(id), -- one level only
  code                  TEXT NOT NULL,
  description           TEXT NOT NULL,
  details               TEXT,
  sort_order            INTEGER NOT NULL DEFAULT 0,
  data_int              INTEGER,  -- driver address; NULL hides a top-level function
  data_bin              BLOB,
  display_as            TEXT,     -- int_list, value_list, text, dropdown, dropdown_def,
                                  -- dropdown_wide, time, checkbox, checkbox_parent
  prompt                TEXT,
  value_int_min         INTEGER,
  value_int_max         INTEGER,
  value_int_default     INTEGER,
  value_display_format  TEXT,
  value_text_maxlen     INTEGER,
  value_check_regexp    TEXT
);

CREATE TABLE fvalues (
  id           INTEGER PRIMARY KEY,
  function_id  INTEGER NOT NULL REFERENCES functions(id),
  name         TEXT NOT NULL,
  data_int     INTEGER,
  is_default   INTEGER NOT NULL DEFAULT 0,
  details      TEXT
);

CREATE INDEX fgroups_camera ON fgroups(camera_type_id, sort_order);
CREATE INDEX functions_group ON functions(fgroup_id, sort_order, code);
CREATE INDEX functions_parent ON functions(parent_function_id);
CREATE INDEX fvalues_function ON fvalues(function_id);
