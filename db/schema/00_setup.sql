-- Password hashes are bcrypt, made and checked on the server.
create extension if not exists pgcrypto;
-- Trigram indexes answer LIKE '%…%' searches without reading the whole table.
create extension if not exists pg_trgm;

-- The program's statements are short and many; compiling them costs more than
-- it saves (reading the whole persons list took half again as long with it).
do $$
begin
    execute format('alter database %I set jit = off', current_database());
end;
$$;

-- The program logs in as divivored_app (db/cluster makes it): it reads and writes
-- the rows of every table and view the files below make, draws from their
-- sequences, runs the functions (open to everyone) and owns nothing.
alter default privileges in schema public grant select, insert, update, delete on tables to divivored_app;
alter default privileges in schema public grant usage, select on sequences to divivored_app;
