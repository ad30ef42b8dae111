-- Password hashes are bcrypt, made and checked on the server.
create extension if not exists pgcrypto;
-- Trigram indexes answer LIKE '%…%' searches without reading the whole table.
create extension if not exists pg_trgm;
-- A password check records its count and its failure through a connection of
-- the server's own (55_sessions.sql), which no caller's transaction can undo or
-- hold up. The extension lives in a schema nobody but the server reaches
-- (90_privileges.sql).
create schema server_links;
create extension if not exists dblink schema server_links;

-- The program logs in as divivored_app (db/cluster makes it). What it may do,
-- on every table the files below make, 90_privileges.sql declares once.
