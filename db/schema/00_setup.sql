-- Password hashes are bcrypt, made and checked on the server.
create extension if not exists pgcrypto;
-- Trigram indexes answer LIKE '%…%' searches without reading the whole table.
create extension if not exists pg_trgm;
-- A password check records its count and its failure through a connection of
-- the server's own (55_sessions.sql), which no caller's transaction can undo or
-- hold up. The extension lives in a schema nobody but the server reaches.
create schema server_links;
revoke all on schema server_links from public;
create extension if not exists dblink schema server_links;
revoke execute on all functions in schema server_links from public;

-- Every workstation shares the program's login, so the login makes nothing of
-- its own in the database: no schema, no temporary table, view or function that
-- could stand in for the server's or run as a trigger of its own. A database's
-- privileges and settings do not come along when it is copied: a copy runs this
-- again. The program's statements are short and many; compiling them costs more
-- than it saves (reading the whole persons list took half again as long with it).
create function secure_database() returns void
language plpgsql set search_path = public, pg_temp as $$
begin
    execute format('revoke create, temporary on database %I from public', current_database());
    execute format('alter database %I set jit = off', current_database());
end;
$$;
revoke execute on function secure_database() from public;
select secure_database();
revoke create on schema public from public;

-- The program logs in as divivored_app (db/cluster makes it): it reads and writes
-- the rows of every table the files below make (their views it only reads:
-- 90_privileges.sql), runs the functions
-- (open to everyone) and owns nothing. It draws from no sequence: an identity
-- column fills itself without the right to draw from its sequence.
alter default privileges in schema public grant select, insert, update, delete on tables to divivored_app;
