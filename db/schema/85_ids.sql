-- No table's ids run out. A row's id is drawn from its identity before any
-- check of the row, so an insert the server refuses (at its last row, or by a
-- trigger) still draws ids, and a client could run a table's integer ids out
-- with statements that store nothing and are journalled nowhere. So every
-- integer identity starts again at 1 after its last value, and a new row's id
-- passes over ids in use (one probe of the table's key per insert): ids run out
-- only when a table holds as many rows as there are ids. Made here for every
-- such column, from the catalogue, so that no table is left out. An id given in
-- the insert itself stands as given, unless a row had it once; the scripts' own
-- inserts (a superuser's connection) stand as given, and no probe slows them,
-- and so do the ids that the tests' fixtures give (writes_as_given).
--
-- An id once used is never given to another row, whoever chooses it, so that
-- no new row takes up the journal's trail of an old one: the id of a row
-- deleted, or given another id, is kept here by the server (for every such
-- table, whoever deletes), and a new row passes it over, or is refused it when
-- its insert names it. Only the server writes and reads it.
create table retired_ids (
    relation regclass,
    id       integer,
    primary key (relation, id)
);

-- A new row's id, when the identity drew it, is the sequence's next one free:
-- the session's last draw of the sequence (argument) is what the row holds.
create function id_in_use_passed() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
declare
    taken boolean;
    retired boolean;
    drawn bigint;
begin
    loop
        execute format('select exists (select 1 from %s t where t.id = $1)', tg_relid::regclass)
            into taken using new.id;
        retired := not taken and id_retired(tg_relid, new.id);
        if not taken and not retired then
            return new;
        end if;
        begin
            drawn := currval(tg_argv[0]::regclass);
        exception when object_not_in_prerequisite_state then
            drawn := null;
        end;
        if new.id is distinct from drawn then
            perform refuse_retired_id(retired, new.id);
            return new;
        end if;
        new.id := nextval(tg_argv[0]::regclass);
    end loop;
end;
$$;

create function id_retired(relation oid, id integer) returns boolean
language sql stable set search_path = public, pg_temp as $$
    select exists (select 1 from retired_ids r where r.relation = id_retired.relation and r.id = id_retired.id);
$$;

-- The loading scripts and the tests' fixtures (writes_as_given) give ids as
-- they stand.
create function refuse_retired_id(retired boolean, id integer) returns void
language plpgsql set search_path = public, pg_temp as $$
begin
    if retired and not writes_as_given() then
        raise exception using errcode = 'unique_violation',
            message = format('Номер %s был у удалённой записи: новой записи его дать нельзя', id);
    end if;
end;
$$;

-- The ids of the rows a statement deleted.
create function ids_retired() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    insert into retired_ids (relation, id) select tg_relid, g.id from gone g order by 2 on conflict do nothing;
    return null;
end;
$$;

-- A row given another id: the old one is kept, and the new one may not be a retired one.
create function id_changed() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform refuse_retired_id(id_retired(tg_relid, new.id), new.id);
    insert into retired_ids (relation, id) values (tg_relid, old.id) on conflict do nothing;
    return new;
end;
$$;

-- Bill numbers, drawn from a sequence of their own, start again at 1 too, and
-- pass over the numbers persons hold (bill_number_drawn).
alter sequence bill_num_seq cycle;

-- The trigger runs before every other trigger of the row (by its name), since
-- those may read its id (a drawn bill number is bound to the person's).
do $$
declare
    target record;
begin
    for target in
        select c.oid::regclass as name, a.attname, pg_catalog.pg_get_serial_sequence(c.oid::regclass::text, a.attname) as seq
        from pg_catalog.pg_class c
        join pg_catalog.pg_attribute a on a.attrelid = c.oid
        where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'p') and a.attidentity <> ''
          and a.atttypid in ('integer'::regtype, 'smallint'::regtype) and not a.attisdropped
        order by c.relname
    loop
        if target.attname <> 'id' or not exists (
                select 1 from pg_catalog.pg_index i
                join pg_catalog.pg_attribute k on k.attrelid = i.indrelid and k.attnum = i.indkey[0]
                where i.indrelid = target.name and i.indisunique and i.indnkeyatts = 1 and k.attname = 'id') then
            raise exception 'The identity of % is not a unique column named id: its ids cannot pass over those in use',
                target.name;
        end if;
        execute format('alter table %s alter column id set cycle', target.name);
        execute format('create trigger "_id_in_use_passed" before insert on %s for each row '
                       'when (current_setting(''is_superuser'') = ''off'') execute function id_in_use_passed(%L)',
                       target.name, target.seq);
        execute format('create trigger "_id_changed" before update of id on %s for each row '
                       'when (old.id is distinct from new.id) execute function id_changed()', target.name);
        execute format('create trigger ids_retired after delete on %s referencing old table as gone '
                       'for each statement execute function ids_retired()', target.name);
    end loop;
end;
$$;

-- The id of the row a server's journal entry of a table names (its row
-- added, changed or deleted: the first id after the verb), or none.
create function journal_row_id(what text) returns bigint
language sql immutable set search_path = pg_catalog, pg_temp as $$
    select substring(what from '^(?:Добавлено|Изменено|Удалено): \((-?\d{1,10}),')::bigint;
$$;

-- The ids the journal names under each location, in order: the recovery
-- finds each id once, whatever the number of entries that name it (a row
-- updated a million times).
create index audit_row_id_idx on audit (wher, journal_row_id(what)) where journal_row_id(what) is not null;

-- For db/office recover, after a flood of refused inserts: each such sequence
-- set to go on after the largest id in use or retired, below the sequence's
-- last, so that its next id is no wrap to the start; one line for each change.
-- What it reads only the server writes: the sequences, the rows in use, and
-- the server's own journal of each table (the place its trigger of
-- audit_row_change writes under, which no client entry may take). A database
-- whose login once wrote retired_ids may hold ids a client planted there (the
-- last one an integer holds, to move the sequence there, or a block just ahead
-- of it, for the next insert to pass over one by one), and lack ids a client
-- removed. So first every id the server's journal names (its row added,
-- changed or deleted) that no row has is retired again, and a retired id beyond
-- the sequence's last drawn one that the journal does not name is cleared. An
-- id a client gave beyond is passed over when the sequence comes to it. The
-- journal is read through its index of the ids it names, each id once (a
-- skip from one to the next), so that what the recovery reads, while the login
-- is shut out, grows with the ids the journal names and not with its entries.
-- The skip holds only in that index's order: no plan may sort instead (the
-- statistics of a journal just flooded would make that look cheap).
create function restore_id_sequences() returns setof text
language plpgsql set search_path = public, pg_temp set enable_sort = off as $$
declare
    target record;
    stood bigint;
    called boolean;
    highest bigint;
    put bigint;
    cleared bigint;
begin
    for target in
        select c.oid::regclass as name, c.relname, pg_catalog.pg_get_serial_sequence(c.oid::regclass::text, 'id') as seq,
               (select s.seqmax from pg_catalog.pg_sequence s
                where s.seqrelid = pg_catalog.pg_get_serial_sequence(c.oid::regclass::text, 'id')::regclass) as seqmax,
               (select case when t.tgnargs = 0 then c.relname::text
                            else convert_from(substring(t.tgargs from 1 for position('\x00'::bytea in t.tgargs) - 1),
                                              'UTF8') end
                from pg_catalog.pg_trigger t
                where t.tgrelid = c.oid and t.tgfoid = 'audit_row_change'::regproc
                limit 1) as place
        from pg_catalog.pg_class c
        join pg_catalog.pg_attribute a on a.attrelid = c.oid and a.attname = 'id'
        where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'p') and a.attidentity <> ''
          and a.atttypid in ('integer'::regtype, 'smallint'::regtype)
        order by c.relname
    loop
        execute format('select last_value, is_called from %s', target.seq) into stood, called;
        execute format($statement$
            with recursive named (id) as (
                (select journal_row_id(a.what) from audit a
                 where a.wher = $2 and journal_row_id(a.what) is not null
                 order by journal_row_id(a.what) limit 1)
                union all
                select (select journal_row_id(a.what) from audit a
                        where a.wher = $2 and journal_row_id(a.what) is not null and journal_row_id(a.what) > n.id
                        order by journal_row_id(a.what) limit 1)
                from named n where n.id is not null),
            put as (
                insert into retired_ids (relation, id)
                select $1, n.id::integer from named n
                where n.id between -2147483648 and 2147483647 and not exists (select 1 from %s t where t.id = n.id)
                  and not id_retired($1, n.id::integer)
                on conflict do nothing
                returning 1),
            gone as (
                delete from retired_ids r
                where r.relation = $1 and r.id > $3
                  and not exists (select 1 from audit a
                                  where a.wher = $2 and journal_row_id(a.what) is not null
                                    and journal_row_id(a.what) = r.id)
                returning 1)
            select (select count(*) from put), (select count(*) from gone)$statement$, target.name)
            into put, cleared using target.name, target.place, case when called then stood else stood - 1 end;
        if put > 0 then
            return next format('the ids of %s: %s that the server''s journal names and no row has retired again',
                               target.relname, put);
        end if;
        if cleared > 0 then
            return next format('the ids of %s: cleared %s retired ids beyond its last drawn id, %s, that the server''s '
                               'journal does not name', target.relname, cleared,
                               case when called then stood::text else 'none' end);
        end if;
        execute format('select coalesce(max(t.id), 0) from %s t where t.id < $1', target.name)
            into highest using target.seqmax;
        highest := greatest(highest, (select coalesce(max(r.id), 0) from retired_ids r
                                      where r.relation = target.name and r.id < target.seqmax));
        if highest > 0 and (stood, called) is distinct from (highest, true) then
            perform setval(target.seq, highest);
            return next format('the ids of %s stood at %s and go on after %s', target.relname,
                               case when called then stood::text else 'the start' end, highest);
        elsif highest = 0 and called then
            perform setval(target.seq, 1, false);
            return next format('the ids of %s stood at %s and go on from 1', target.relname, stood);
        end if;
    end loop;
end;
$$;
