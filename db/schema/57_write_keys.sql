-- The key each write of the program carries: made by the workstation, kept with
-- its dialog until the write is settled, and stored by the server in the same
-- transaction as what it writes. A write sent again with its key stores nothing
-- and is answered as already stored; after a lost answer the program asks by
-- the key, on any connection and at any later moment: a checkpoint or a restart
-- forgets nothing. The login reads the keys only through the functions below.
create table write_keys (
    key     uuid primary key,
    user_id integer,
    moment  timestamptz not null default clock_timestamp(),
    result  integer
);
create index write_keys_moment_idx on write_keys (moment);

-- Claims the key for the calling transaction: true when no write carried it
-- yet, so the write goes on; false when one is stored with it (a second claim
-- of a key whose first transaction is still open waits for its end). Keys kept
-- a week are let go, passing over rows another transaction holds.
create function claim_write_key(key uuid) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if key is null then
        raise exception using errcode = 'null_value_not_allowed', message = 'Запись без ключа не принимается';
    end if;
    -- Only a logged-in session writes, and so claims a key.
    perform require_session();
    delete from write_keys w
    where w.key in (select o.key from write_keys o where o.moment < clock_timestamp() - interval '7 days'
                    order by o.moment limit 100 for update skip locked);
    insert into write_keys (key, user_id) values (claim_write_key.key, logged_user_id())
    on conflict do nothing;
    return found;
end;
$$;

-- What the write of the key made (a new row's id), named by the transaction
-- that claimed it; a key of another transaction is left as it is.
create function settle_write_key(key uuid, result integer) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    update write_keys w set result = settle_write_key.result
    where w.key = settle_write_key.key and w.xmin::text = pg_catalog.pg_current_xact_id()::xid::text;
end;
$$;

-- Whether a write with the key is stored, and what it made.
create function write_stored(key uuid, out stored boolean, out result integer)
language sql stable security definer set search_path = public, pg_temp as $$
    select exists (select 1 from write_keys w where w.key = write_stored.key),
           (select w.result from write_keys w where w.key = write_stored.key);
$$;
